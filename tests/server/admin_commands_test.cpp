// Guards the operators' commands on both backends against: a reported or hidden design missing
// from the report list; hide, restore or delete not changing what the gallery lists; delete
// leaving likes, reports or downloads behind; an unknown design number reported as done; wrong
// counts or a listing total that drifts from what is listed; seeding designs that the server itself would refuse
// (unknown parts, too many jewels).
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "server/operations/AdminCommands.h"
#include "server/protocol/DeviceId.h"
#include "tests/server/ServerHarness.h"

namespace {

// A report cut-off that every device meets.
constexpr int64_t kAnyAge = std::numeric_limits<int64_t>::max();

class AdminCommandsTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kPostgres && db.url().empty()) FAIL() << kNoPostgres;
    auto s = Store::open(db.url(), 1);
    ASSERT_TRUE(s) << s.error();
    store = std::move(s.value());
    auto c = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
    ASSERT_TRUE(c) << c.error();
    catalogue = c.value();
    admin = std::make_unique<AdminCommands>(*store, out);
  }
  int64_t account(const char* uuid) { return store->registerDevice(uuid, 1000)->accountId; }
  int64_t design() {
    Design d;
    d.baseId = catalogue.bases.front().id;
    d.jewels.resize(1);
    d.jewels[0].values[0] = catalogue.jewels.front().id;
    return *store->insertDesign(account("00000000000000000000000000000001"), d, 1000, 0, 0);
  }
  int64_t listed() { return store->list(Store::Sort::kNewest, 0, 6, 0)->total; }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }

  TestDatabase db{GetParam()};
  std::unique_ptr<Store> store;
  PartsCatalogue catalogue;
  std::ostringstream out;
  std::unique_ptr<AdminCommands> admin;
};

TEST_P(AdminCommandsTest, HideRestoreAndReportedList) {
  const int64_t a = design(), b = design();
  ASSERT_TRUE(store->report(account("00000000000000000000000000000002"), b, 5, kAnyAge));
  ASSERT_TRUE(admin->reported());
  EXPECT_EQ(take(), "infoNo\treports\tsinceRestore\tlikes\tdownloads\thidden\tcreatedAt\n" + std::to_string(b) +
                        "\t1\t1\t0\t0\tno\t1000\n");

  ASSERT_TRUE(admin->hide(a));
  EXPECT_EQ(take(), "design " + std::to_string(a) + " hidden\n");
  EXPECT_EQ(listed(), 1);
  ASSERT_TRUE(admin->reported());
  EXPECT_NE(take().find(std::to_string(a) + "\t0\t0\t0\t0\tyes"), std::string::npos);

  ASSERT_TRUE(admin->restore(a));
  EXPECT_EQ(listed(), 2);
}

TEST_P(AdminCommandsTest, DeleteTakesEverythingOfTheDesign) {
  const int64_t a = design(), keep = design();
  const int64_t viewer = account("00000000000000000000000000000003");
  ASSERT_TRUE(store->like(viewer, a));
  ASSERT_TRUE(store->report(viewer, a, 5, kAnyAge));
  ASSERT_TRUE(store->download(viewer, a));
  ASSERT_TRUE(store->like(viewer, keep));
  ASSERT_TRUE(admin->remove(a));
  ASSERT_TRUE(admin->counts());
  EXPECT_EQ(take(), "design " + std::to_string(a) +
                        " deleted\ndevices\t2\ndesigns\t1\nhidden\t0\nlikes\t1\nreports\t0\ndownloads\t0\n");
  EXPECT_EQ(store->like(viewer, a).value(), Store::Action::kNoSuchDesign);
  EXPECT_EQ(listed(), 1);
  ASSERT_TRUE(admin->hide(keep));
  ASSERT_TRUE(admin->hide(keep));  // hiding twice takes it out once
  ASSERT_TRUE(admin->remove(keep));
  EXPECT_EQ(listed(), 0);
}

TEST_P(AdminCommandsTest, UnknownDesignIsAnError) {
  for (auto st : {admin->hide(424242), admin->restore(424242), admin->remove(424242)}) {
    EXPECT_FALSE(st);
    EXPECT_NE(st.error().find("424242"), std::string::npos) << st.error();
  }
}

TEST_P(AdminCommandsTest, SeedPostsDesignsTheServerWouldAccept) {
  ASSERT_TRUE(admin->seed(catalogue, 30, Design::kMaxJewels, 7, 2000000000));
  auto page = store->list(Store::Sort::kNewest, 0, 100, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 30);
  for (const auto& l : page->designs) {
    EXPECT_TRUE(catalogue.hasBase(l.design.baseId));
    EXPECT_LE(l.design.jewels.size(), static_cast<size_t>(Design::kMaxJewels));
    for (const auto& j : l.design.jewels) EXPECT_TRUE(catalogue.hasJewel(j.itemId()));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, AdminCommandsTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);

}  // namespace
