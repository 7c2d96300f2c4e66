// Guards what search engines read (GET /robots.txt and the sitemap), over real HTTP on both
// storage backends, against:
// - a hidden or deleted design listed, a posted or restored one missing, or a sitemap that
//   keeps showing the gallery as it was (it must follow every change at once);
// - a piece over 50,000 addresses, a design in the wrong piece, an index that leaves a piece
//   out or names one past the last; a malformed piece name answered with a piece;
// - addresses that are relative or not under the public origin; robots.txt that lets crawlers
//   into the app's scripts or does not name the sitemap;
// - the shipped nginx configuration serving its own files at these paths instead of the
//   server's answer.
#include <gtest/gtest.h>

#include <regex>

#include "server/pages/SiteMap.h"
#include "tests/server/ServerHarness.h"

namespace {

class SiteMapTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ServerConfig config = ServerHarness::defaultConfig();
    config.publicOrigin = "https://gallery.example";
    server = std::make_unique<ServerHarness>(GetParam(), config);
    ASSERT_TRUE(server->ok()) << server->error();
    account = server->store().registerDevice("00000000000000000000000000000001", 1)->accountId;
  }

  httplib::Result get(const std::string& path) { return httplib::Client("127.0.0.1", server->port()).Get(path); }

  // The <loc> addresses of a sitemap or an index, in order.
  static std::vector<std::string> locations(const std::string& xml) {
    std::vector<std::string> out;
    static const std::regex loc("<loc>([^<]*)</loc>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), loc); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }
  std::vector<std::string> designsListed(int piece) {
    auto res = get("/sitemap-designs-" + std::to_string(piece) + ".xml");
    EXPECT_TRUE(res && res->status == 200) << piece;
    return res ? locations(res->body) : std::vector<std::string>{};
  }
  static std::string designAt(int64_t n) { return "https://gallery.example/d/" + std::to_string(n); }

  std::vector<int64_t> seed(int n) {
    std::vector<Store::Seed> seeds(static_cast<size_t>(n));
    for (auto& s : seeds) {
      s.design.baseId = server->catalogue().bases.front().id;
      s.design.baseColorType = 1;
      s.createdAt = 1000;
    }
    EXPECT_TRUE(server->store().insertDesigns(account, seeds));
    const int64_t highest = server->store().highestNumber().value();
    std::vector<int64_t> ids;
    for (int64_t id = highest - n + 1; id <= highest; ++id) ids.push_back(id);
    return ids;
  }

  std::unique_ptr<ServerHarness> server;
  int64_t account = 0;
};

TEST_P(SiteMapTest, RobotsNameTheSitemapAndKeepCrawlersOutOfTheScripts) {
  auto res = get("/robots.txt");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain", 0), 0u);
  EXPECT_NE(res->body.find("User-agent: *\n"), std::string::npos) << res->body;
  EXPECT_NE(res->body.find("Disallow: /tiara/\n"), std::string::npos) << res->body;
  EXPECT_NE(res->body.find("Sitemap: https://gallery.example/sitemap.xml\n"), std::string::npos) << res->body;
}

TEST_P(SiteMapTest, ListsExactlyTheListedDesignsAsTheyComeAndGo) {
  auto ids = seed(6);
  auto index = get("/sitemap.xml");
  ASSERT_TRUE(index && index->status == 200);
  EXPECT_EQ(index->get_header_value("Content-Type").rfind("application/xml", 0), 0u);
  EXPECT_EQ(locations(index->body), (std::vector<std::string>{"https://gallery.example/sitemap-pages.xml",
                                                              "https://gallery.example/sitemap-designs-1.xml"}));
  auto pages = get("/sitemap-pages.xml");
  ASSERT_TRUE(pages && pages->status == 200);
  const auto pageLocations = locations(pages->body);
  for (const char* page :
       {"https://gallery.example/", "https://gallery.example/gallery", "https://gallery.example/gallery?sort=trending"})
    EXPECT_NE(std::find(pageLocations.begin(), pageLocations.end(), page), pageLocations.end()) << page;

  auto expect = [&](std::vector<int64_t> listed) {
    std::vector<std::string> want;
    for (int64_t id : listed) want.push_back(designAt(id));
    EXPECT_EQ(designsListed(1), want);
  };
  expect(ids);
  ASSERT_TRUE(server->store().setHidden(ids[1], true).value());
  ASSERT_TRUE(server->store().remove(ids[4]).value());
  expect({ids[0], ids[2], ids[3], ids[5]});
  ASSERT_TRUE(server->store().setHidden(ids[1], false).value());
  auto more = seed(1);
  expect({ids[0], ids[1], ids[2], ids[3], ids[5], more[0]});
}

TEST_P(SiteMapTest, PiecesHoldFiftyThousandByNumber) {
  // The first design of the second piece, and the last of the first, hidden.
  auto ids = seed(static_cast<int>(SiteMap::kPerPiece) + 1);
  ASSERT_EQ(ids.back(), SiteMap::kPerPiece + 1) << "the designs are numbered from 1";
  ASSERT_TRUE(server->store().setHidden(SiteMap::kPerPiece, true).value());
  auto index = get("/sitemap.xml");
  ASSERT_TRUE(index);
  EXPECT_EQ(locations(index->body).back(), "https://gallery.example/sitemap-designs-2.xml");
  EXPECT_EQ(locations(index->body).size(), 3u);
  auto first = designsListed(1);
  EXPECT_EQ(first.size(), static_cast<size_t>(SiteMap::kPerPiece - 1));
  EXPECT_EQ(first.front(), designAt(1));
  EXPECT_EQ(first.back(), designAt(SiteMap::kPerPiece - 1));
  EXPECT_EQ(designsListed(2), std::vector<std::string>{designAt(SiteMap::kPerPiece + 1)});
  for (const char* path : {"/sitemap-designs-3.xml", "/sitemap-designs-0.xml", "/sitemap-designs-01.xml",
                           "/sitemap-designs-1.xml.gz", "/sitemap-designs-.xml", "/sitemap-designs-1"}) {
    auto res = get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST_P(SiteMapTest, PassesThroughTheShippedNginx) {
  seed(2);
  NginxFront nginx(server->port());
  ASSERT_TRUE(nginx.error().empty()) << nginx.error();
  httplib::Client cli("https://127.0.0.1:" + std::to_string(nginx.port()));
  cli.enable_server_certificate_verification(false);
  for (const char* path : {"/robots.txt", "/sitemap.xml", "/sitemap-pages.xml", "/sitemap-designs-1.xml"}) {
    auto res = cli.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->body, get(path)->body) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SiteMapTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
