// Guards the drawings of designs over HTTP against: a hidden, deleted or unknown design drawn,
// or one hidden by another server still served from the cache once the change is known (the
// change notice, or SQLite's next read of the listing version); a path that is not exactly one
// design's (a leading zero, a sign, another ending, a trailing slash) answered, or taken by the
// browser app's catch-all; the wrong type or size of picture; a missing ETag or Cache-Control,
// a matching If-None-Match not answered 304; a picture drawn again when nothing changed, or
// not drawn again when the stored design changed; many requests at once for one picture not yet
// drawn each drawing it (or one of them failing); the wire order of a jewel's values misread
// (scale, turn, place and tint swapped); a picture a web page offers in its srcset not drawn,
// or drawn at another width than it says. Run again through the shipped nginx configuration, which
// must pass the drawings, their tags and 304s through.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "server/base/Gzip.h"
#include "server/pages/DesignPictures.h"
#include "server/store/sqlite/SqliteConnection.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

namespace {

// Width and height from a PNG's IHDR chunk; {0, 0} when it is not a PNG.
std::pair<int, int> pngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be = [&](size_t at) {
    return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 | int(uint8_t(png[at + 2])) << 8 |
           int(uint8_t(png[at + 3]));
  };
  return {be(16), be(20)};
}

Design smallDesign(const PartsCatalogue& cat) {
  Design d;
  d.baseId = cat.bases[1].id;
  d.baseColorType = cat.bases[1].colorType;
  d.values = {90000, 70000, 20000, 100000, 100000, 100000, 50000, 0, 50000};
  DesignJewel j;
  j.values = {cat.jewels[0].id, 1, 120000, -3000000, 10000000, -5000000, 100000, 20000, 30000, 0, 0, 0};
  d.jewels = {j};
  return d;
}

class DesignPicturesTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    site.write("index.html", "<!doctype html>");
    auto s = StaticSite::open(site.path());
    ASSERT_TRUE(s) << s.error();
    staticSite.emplace(std::move(s.value()));
    server = std::make_unique<ServerHarness>(GetParam(), ServerHarness::defaultConfig(), &*staticSite,
                                             DesignPictures::Options{});
    ASSERT_TRUE(server->ok()) << server->error();
    account = server->store().registerDevice("00000000000000000000000000000001", 1)->accountId;
    id = server->store().insertDesign(account, smallDesign(server->catalogue()), 10, 0, 0).value();
  }
  httplib::Result get(const std::string& path, httplib::Headers headers = {}) { return server->get(path, headers); }
  void execSql(const std::string& sql) {
    if (GetParam() == Backend::kSqlite) {
      SqliteConnection c(server->dbUrl().substr(7));
      c.exec(sql.c_str());
    } else {
      pqxx::connection c(server->dbUrl());
      pqxx::work w(c);
      w.exec(sql);
      w.commit();
    }
  }
  lumitest::TempDir site;
  std::optional<StaticSite> staticSite;
  std::unique_ptr<ServerHarness> server;
  int64_t account = 0, id = 0;
};

TEST_P(DesignPicturesTest, OnlyListedDesignsAtTheirOneAddress) {
  const int64_t hidden = server->store().insertDesign(account, smallDesign(server->catalogue()), 11, 0, 0).value();
  const int64_t deleted = server->store().insertDesign(account, smallDesign(server->catalogue()), 12, 0, 0).value();
  ASSERT_TRUE(server->store().setHidden(hidden, true).value());
  ASSERT_TRUE(server->store().remove(deleted).value());
  const std::string n = std::to_string(id);
  struct Case {
    std::string path;
    int status;
    const char* type;
    std::pair<int, int> size;
  };
  const Case cases[] = {
      {"/d/" + n + ".svg", 200, "image/svg+xml", {0, 0}},
      {"/d/" + n + ".png", 200, "image/png", {1200, 630}},
      {"/d/" + n + ".png?size=app", 200, "image/png", {1500, 1100}},
      {"/d/" + n + ".png?utm_source=chat", 200, "image/png", {1200, 630}},
      {"/d/" + std::to_string(hidden) + ".png", 404, "", {}},
      {"/d/" + std::to_string(hidden) + ".svg", 404, "", {}},
      {"/d/" + std::to_string(deleted) + ".png", 404, "", {}},
      {"/d/" + std::to_string(id + 100) + ".svg", 404, "", {}},
      {"/d/0" + n + ".png", 404, "", {}},
      {"/d/+" + n + ".png", 404, "", {}},
      {"/d/-" + n + ".png", 404, "", {}},
      {"/d/" + n + ".PNG", 404, "", {}},
      {"/d/" + n + ".jpg", 404, "", {}},
      {"/d/" + n + ".png/", 404, "", {}},
      {"/d/" + n + "%2Epng", 404, "", {}},
      {"/d/" + n + ".svg.png", 404, "", {}},
      {"/d/99999999999999999999.png", 404, "", {}},
      {"/d/", 404, "", {}},
      {"/", 200, "text/html; charset=utf-8", {}},  // the site still has the rest
  };
  for (const Case& c : cases) {
    if (c.path == "/" && server->throughNginx()) continue;  // nginx serves the site itself
    auto r = get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    if (c.status != 200) continue;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    if (std::string(c.type) == "image/png") {
      EXPECT_EQ(pngSize(r->body), c.size) << c.path;
    }
    if (std::string(c.type) == "image/svg+xml") {
      EXPECT_EQ(r->body.rfind("<svg", 0), 0u) << c.path;
    }
  }
}

TEST_P(DesignPicturesTest, TagsRevalidateAndTheCacheFollowsTheStoredDesign) {
  const std::string png = "/d/" + std::to_string(id) + ".png", svg = "/d/" + std::to_string(id) + ".svg";
  auto first = get(png);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(first->get_header_value("Cache-Control"), DesignPictures::kCacheControl);
  EXPECT_EQ(server->pictures().rendered(), 1);

  auto again = get(png);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, first->body);
  EXPECT_EQ(again->get_header_value("ETag"), tag);
  EXPECT_EQ(server->pictures().rendered(), 1) << "a second request is served from the cache";

  struct Conditional {
    std::string ifNoneMatch;
    int status;
  };
  const Conditional conditionals[] = {
      {tag, 304}, {"W/" + tag, 304}, {"\"other\", " + tag, 304}, {"*", 304}, {"\"other\"", 200}, {tag.substr(1), 200},
  };
  for (const Conditional& c : conditionals) {
    auto r = get(png, {{"If-None-Match", c.ifNoneMatch}});
    ASSERT_TRUE(r) << c.ifNoneMatch;
    EXPECT_EQ(r->status, c.status) << c.ifNoneMatch;
    EXPECT_EQ(r->get_header_value("ETag"), tag) << c.ifNoneMatch;
    if (c.status == 304) {
      EXPECT_TRUE(r->body.empty()) << c.ifNoneMatch;
    }
  }
  auto svgReply = get(svg);
  ASSERT_TRUE(svgReply);
  const std::string svgTag = svgReply->get_header_value("ETag");
  EXPECT_NE(svgTag, tag) << "each picture kind has its own tag";
  EXPECT_EQ(svgReply->get_header_value("Cache-Control"), DesignPictures::kCacheControl);
  EXPECT_EQ(get(svg, {{"If-None-Match", svgTag}})->status, 304);
  auto zipped = get(svg, {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
  auto unzipped = Gzip::decompress(zipped->body);
  ASSERT_TRUE(unzipped) << unzipped.error();
  EXPECT_EQ(*unzipped, svgReply->body);

  // Another server (or an operator command) hides the design: gone, cache or not, once this
  // server knows the listing version moved (PostgreSQL's notice, SQLite's next read of it).
  server->service().followChanges(server->dbUrl());
  {
    auto other = Store::open(server->dbUrl(), 1);
    ASSERT_TRUE(other) << other.error();
    ASSERT_TRUE((*other)->setHidden(id, true).value());
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (get(png)->status != 404 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(get(png)->status, 404);
  EXPECT_EQ(get(png, {{"If-None-Match", tag}})->status, 404);
  // Through this server's own store: at once.
  ASSERT_TRUE(server->store().setHidden(id, false).value());
  auto restored = get(png);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->status, 200);
  EXPECT_EQ(restored->get_header_value("ETag"), tag) << "the same design, the same picture";

  // The stored design changes under the server, as every write does with the listing version
  // raised: a new tag, drawn anew, the old tag stale.
  execSql("UPDATE designs SET base_color_type = 1 WHERE id = " + std::to_string(id) +
          "; UPDATE listing_shards SET version = version + 1 WHERE shard = 0");
  // PostgreSQL's notice arrives on its own connection, later under load: ask until the server
  // has seen the new version. Stale answers are 304s from the cache and draw nothing.
  const int64_t before = server->pictures().rendered();
  auto changed = get(png, {{"If-None-Match", tag}});
  const auto seen = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (changed && changed->status == 304 && std::chrono::steady_clock::now() < seen) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    changed = get(png, {{"If-None-Match", tag}});
  }
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_NE(changed->get_header_value("ETag"), tag);
  EXPECT_NE(changed->body, first->body);
  EXPECT_EQ(server->pictures().rendered(), before + 1);
}

TEST_P(DesignPicturesTest, ManyAskingAtOnceForANewPictureGetOneDrawing) {
  const std::string path = "/d/" + std::to_string(id) + ".png";
  constexpr int kAsking = 8;
  std::vector<std::thread> threads;
  std::vector<int> status(kAsking);
  std::vector<std::string> bodies(kAsking);
  for (int i = 0; i < kAsking; ++i)
    threads.emplace_back([&, i] {
      auto r = get(path);
      status[size_t(i)] = r ? r->status : 0;
      if (r) bodies[size_t(i)] = r->body;
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kAsking; ++i) {
    EXPECT_EQ(status[size_t(i)], 200) << i;
    EXPECT_EQ(bodies[size_t(i)], bodies[0]) << i;
  }
  EXPECT_EQ(server->pictures().rendered(), 1);
}

TEST_P(DesignPicturesTest, EveryPictureAPageOffersIsDrawnAtItsWidth) {
  for (const std::string& page : {std::string("/gallery"), "/d/" + std::to_string(id)}) {
    auto html = get(page);
    ASSERT_TRUE(html && html->status == 200) << page;
    int offered = 0;
    for (size_t at = html->body.find("srcset=\""); at != std::string::npos; at = html->body.find("srcset=\"", at + 1)) {
      const std::string srcset = html->body.substr(at + 8, html->body.find('"', at + 8) - at - 8);
      for (size_t from = 0; from < srcset.size();) {
        const size_t end = std::min(srcset.find(", ", from), srcset.size());
        const std::string candidate = srcset.substr(from, end - from);  // "<url> <width>w"
        const std::string url = candidate.substr(0, candidate.find(' '));
        const int width = std::stoi(candidate.substr(candidate.find(' ') + 1));
        auto r = get(url);
        ASSERT_TRUE(r) << url;
        EXPECT_EQ(r->status, 200) << url;
        if (url.find(".webp?") != std::string::npos) {
          EXPECT_EQ(r->get_header_value("Content-Type"), "image/webp") << url;
          EXPECT_TRUE(r->body.size() > 12 && r->body.compare(0, 4, "RIFF") == 0 && r->body.compare(8, 4, "WEBP") == 0)
              << url;
        } else {
          EXPECT_EQ(r->get_header_value("Content-Type"), "image/png") << url;
          EXPECT_EQ(pngSize(r->body), std::make_pair(width, int(std::lround(width * 1100.0 / 1500)))) << url;
        }
        ++offered;
        from = end + 2;
      }
    }
    EXPECT_GE(offered, 6) << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, DesignPicturesTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);

TEST(DesignPicturesDrawing, ReadsEachWireValueInItsPlace) {
  Design d;
  d.baseId = 10002;
  d.baseColorType = 3;
  d.values = {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000};
  DesignJewel j;
  // itemID, colour type, scale, rotate, posX, posY, colour 1 r g b, colour 2 r g b
  j.values = {100004, 1, 250000, -72500000, -12345600, 65432100, 100000, 50000, 25000, 1, 2, 3};
  d.jewels = {j, j};
  d.jewels[1].values[0] = 100005;
  const Drawing drawing = DesignPictures::drawingOf(d);
  EXPECT_EQ(drawing.baseId, 10002);
  EXPECT_EQ(drawing.colorType, 3);
  const float base[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(drawing.baseColors[size_t(k)].r, base[3 * k]) << "layer " << k + 1;
    EXPECT_FLOAT_EQ(drawing.baseColors[size_t(k)].g, base[3 * k + 1]) << "layer " << k + 1;
    EXPECT_FLOAT_EQ(drawing.baseColors[size_t(k)].b, base[3 * k + 2]) << "layer " << k + 1;
  }
  ASSERT_EQ(drawing.jewels.size(), 2u);
  const Drawing::Jewel& a = drawing.jewels[0];
  EXPECT_EQ(a.id, 100004);
  EXPECT_EQ(drawing.jewels[1].id, 100005) << "the design's order";
  EXPECT_FLOAT_EQ(a.scale, 2.5f);
  EXPECT_FLOAT_EQ(a.angle, -725.0f);
  EXPECT_FLOAT_EQ(a.x, -123.456f);
  EXPECT_FLOAT_EQ(a.y, 654.321f);
  EXPECT_FLOAT_EQ(a.tint.r, 1.0f);
  EXPECT_FLOAT_EQ(a.tint.g, 0.5f);
  EXPECT_FLOAT_EQ(a.tint.b, 0.25f);
}

}  // namespace
