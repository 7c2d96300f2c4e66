// Guards the gallery's rules, now written once over both backends, against: a like or report of
// the device's own design counted; a report counted from a device registered too recently or
// not registered at all; a repeat counted twice; the report that reaches the threshold since the
// last restore not hiding the design (or an earlier one hiding it); a like that leaves the trend
// score as it was; an action on a hidden or unknown design counted; an upload let in before the
// interval is over, or when the clock was set back.
#include <gtest/gtest.h>

#include <cmath>

#include "server/store/TrendScore.h"
#include "tests/server/ServerHarness.h"

namespace {

constexpr int64_t kRegisteredOld = 100, kRegisteredNew = 900, kRegisteredBy = 500, kPosted = 1000;
constexpr int kThreshold = 2;

class StoreRules : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (db_.url().empty()) FAIL() << kNoPostgres;
    auto s = Store::open(db_.url(), 1);
    ASSERT_TRUE(s) << s.error();
    store_ = std::move(s.value());
    owner_ = device(1, kRegisteredOld);
    auto id = store_->insertDesign(owner_, Design{}, kPosted, 0, 0);
    ASSERT_TRUE(id) << id.error();
    design_ = id.value();
  }
  int64_t device(int n, int64_t registeredAt) {
    std::string uuid = std::to_string(n);
    uuid.insert(0, 32 - uuid.size(), '0');
    return store_->registerDevice(uuid, registeredAt)->accountId;
  }
  Store::Listed listed() {
    auto page = store_->list(Store::Sort::kNewest, 0, 6, 0);
    EXPECT_TRUE(page && page->designs.size() == 1);
    return page && !page->designs.empty() ? page->designs.front() : Store::Listed{};
  }
  Store::Action report(int64_t account, int64_t infoNo) {
    return store_->report(account, infoNo, kThreshold, kRegisteredBy).value();
  }

  TestDatabase db_{GetParam()};
  std::unique_ptr<Store> store_;
  int64_t owner_ = 0, design_ = 0;
};

using A = Store::Action;

TEST_P(StoreRules, WhoseLikesReportsAndDownloadsCount) {
  const int64_t old1 = device(2, kRegisteredOld), old2 = device(3, kRegisteredOld), fresh = device(4, kRegisteredNew);
  const int64_t unregistered = old2 + 1000;
  struct Case {
    const char* what;
    std::function<A()> act;
    A want;
  } cases[] = {
      {"owner likes", [&] { return store_->like(owner_, design_).value(); }, A::kNotCounted},
      {"another likes", [&] { return store_->like(old1, design_).value(); }, A::kCounted},
      {"the same again", [&] { return store_->like(old1, design_).value(); }, A::kAlreadyCounted},
      {"unknown design", [&] { return store_->like(old1, design_ + 99).value(); }, A::kNoSuchDesign},
      {"owner reports", [&] { return report(owner_, design_); }, A::kNotCounted},
      {"fresh device reports", [&] { return report(fresh, design_); }, A::kNotCounted},
      {"unregistered account reports", [&] { return report(unregistered, design_); }, A::kNotCounted},
      {"old device reports", [&] { return report(old1, design_); }, A::kCounted},
      {"the same report again", [&] { return report(old1, design_); }, A::kAlreadyCounted},
      {"owner downloads", [&] { return store_->download(owner_, design_).value(); }, A::kCounted},
      {"download again", [&] { return store_->download(owner_, design_).value(); }, A::kAlreadyCounted},
  };
  for (const Case& c : cases) EXPECT_EQ(int(c.act()), int(c.want)) << c.what;

  const Store::Listed l = listed();
  EXPECT_EQ(l.likes, 1);
  EXPECT_EQ(l.downloads, 1);
  EXPECT_DOUBLE_EQ(l.key.trend, TrendScore::of(1, kPosted)) << "a like sets the trend score anew";
  auto rep = store_->reported();
  ASSERT_TRUE(rep && rep->size() == 1);
  EXPECT_EQ(rep->front().reports, 1);
  EXPECT_FALSE(rep->front().hidden) << "one report below the threshold of " << kThreshold;

  // The report that reaches the threshold hides the design; from then on nothing counts on it.
  EXPECT_EQ(int(report(old2, design_)), int(A::kCounted));
  rep = store_->reported();
  ASSERT_TRUE(rep && rep->size() == 1);
  EXPECT_TRUE(rep->front().hidden);
  EXPECT_EQ(int(store_->like(old2, design_).value()), int(A::kNoSuchDesign));
  EXPECT_EQ(int(store_->download(old2, design_).value()), int(A::kNoSuchDesign));
}

TEST_P(StoreRules, OneUploadAnInterval) {
  const int64_t uploader = device(5, kRegisteredOld);
  constexpr int64_t kInterval = 3600, kFirst = 10000;
  struct Case {
    const char* what;
    int64_t now;
    bool accepted;
  } cases[] = {
      {"first upload", kFirst, true},
      {"one second short of the interval", kFirst + kInterval - 1, false},
      {"the interval over", kFirst + kInterval, true},
      {"the clock set back", kFirst, false},
  };
  for (const Case& c : cases) {
    auto up = store_->upload(uploader, Design{}, c.now, kInterval);
    ASSERT_TRUE(up) << up.error();
    EXPECT_EQ(up->accepted, c.accepted) << c.what;
  }
  EXPECT_EQ(store_->counts()->designs, 1 + 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreRules, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
