// Guards remix lineage, over the real upload protocol on both backends, against: a design posted
// with a source not linking back to it, or the source not listing its remixes; a hidden or
// deleted source still linked (its page is a 404); a source number that names no design kept
// anyway; a malformed source number stored instead of refusing the upload; a cached design page
// that misses a new remix.
#include <gtest/gtest.h>

#include "platform/core/DesignFields.h"
#include "tests/server/ServerHarness.h"

namespace {

class RemixLineageTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    server = std::make_unique<ServerHarness>(GetParam(), ServerHarness::defaultConfig());
    ASSERT_TRUE(server->ok()) << server->error();
  }
  // Posts a design from a new device, with `source` as its remix source field unless null; its reply.
  ServerHarness::Reply post(const char* source, int salt) {
    Fields f = server->designFields(2, salt);
    if (source) f.emplace_back(designfields::kRemixSourceField, source);
    return server->signedPost("app_updataTiaraData.php", server->newDevice(), f);
  }
  int64_t newest() { return server->store().list(Store::Sort::kNewest, 0, 1, 0)->designs.front().infoNo; }
  std::string page(int64_t infoNo) {
    auto r = server->get("/d/" + std::to_string(infoNo));
    return r && r->status == 200 ? r->body : "status " + std::to_string(r ? r->status : 0);
  }
  std::unique_ptr<ServerHarness> server;
};

TEST_P(RemixLineageTest, ARemixLinksToItsSourceAndTheSourceListsIt) {
  ASSERT_EQ(post(nullptr, 1).json.value("errorstatus", -1), 0);
  const int64_t first = newest();
  const std::string before = page(first);  // cached now: the remix must still show
  ASSERT_EQ(post(std::to_string(first).c_str(), 2).json.value("errorstatus", -1), 0);
  const int64_t remix = newest();
  const std::string linkToFirst = "Remix of <a href=\"/d/" + std::to_string(first) + "\">#" + std::to_string(first);
  EXPECT_NE(page(remix).find(linkToFirst), std::string::npos) << page(remix);
  EXPECT_NE(page(first).find("<a href=\"/d/" + std::to_string(remix) + "\">#" + std::to_string(remix) + "</a>"),
            std::string::npos)
      << "the source does not list its remix";
  EXPECT_EQ(before.find("Remixes"), std::string::npos);

  // Hidden, then deleted: named without a link.
  ASSERT_TRUE(server->store().setHidden(first, true).value());
  EXPECT_EQ(page(remix).find(linkToFirst), std::string::npos);
  EXPECT_NE(page(remix).find("Remix of #" + std::to_string(first) + " (no longer in the gallery)"), std::string::npos);
  ASSERT_TRUE(server->store().remove(first).value());
  EXPECT_EQ(page(remix).find("href=\"/d/" + std::to_string(first) + "\""), std::string::npos);
}

TEST_P(RemixLineageTest, SourcesThatNameNoDesignAreDroppedAndMalformedOnesRefused) {
  ASSERT_EQ(post("987654321", 3).json.value("errorstatus", -1), 0);
  EXPECT_EQ(server->store().lineage(newest(), 24)->source, 0) << "a source that names no design was kept";
  const int64_t designs = server->store().counts()->designs;
  for (const char* bad : {"0", "-3", "12x", "", "99999999999999999999"})
    EXPECT_NE(post(bad, 4).json.value("errorstatus", 0), 0) << "source \"" << bad << "\" was taken";
  EXPECT_EQ(server->store().counts()->designs, designs);
}

INSTANTIATE_TEST_SUITE_P(Backends, RemixLineageTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);

}  // namespace
