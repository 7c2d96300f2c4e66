// Guards against: the browser app's files served with the wrong type (a wasm that is not
// application/wasm will not compile in the browser), a hashed file that is not cached for long
// or an unhashed one (index.html, the service worker) that is, the gzip copy ignored, sent to
// a client that refused it, or compressed a second time on the way; paths that climb
// out of the folder or reach hidden files; and the site taking over the gallery's scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/http/StaticSite.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

using lumitest::TempDir;

namespace {

std::string header(const HttpReply& r, const std::string& name) {
  for (const auto& h : r.headers)
    if (h.first == name) return h.second;
  return {};
}

class StaticSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("index.html", "<!doctype html>");
    dir.write("sw.js", "self.x=1;");
    dir.write("lumitrove.0123456789ab.wasm", std::string("\0asm\1\0\0\0", 8));
    dir.write("lumitrove.0123456789ab.js", "var Module;");
    dir.write("lumitrove.0123456789ab.js.gz", "GZIP-BYTES");
    dir.write("icons/icon-192.png", "\x89PNG");
    dir.write(".hidden", "secret");
    outside.write("secret.txt", "outside");
    std::filesystem::create_symlink(outside.file("secret.txt"), dir.file("link.txt"));
    auto s = StaticSite::open(dir.path());
    ASSERT_TRUE(s) << s.error();
    site.emplace(std::move(s.value()));
  }
  TempDir dir, outside;
  std::optional<StaticSite> site;
};

TEST_F(StaticSiteTest, TypesCachingAndPrecompressedCopies) {
  struct Case {
    const char* path;
    const char* accept;
    const char* type;
    const char* cache;
    const char* encoding;
    std::string body;
  };
  const Case cases[] = {
      {"/", "", "text/html; charset=utf-8", "no-cache", "", "<!doctype html>"},
      {"/sw.js", "gzip", "text/javascript; charset=utf-8", "no-cache", "", "self.x=1;"},
      {"/lumitrove.0123456789ab.wasm", "gzip", "application/wasm", "public, max-age=31536000, immutable", "",
       std::string("\0asm\1\0\0\0", 8)},
      {"/lumitrove.0123456789ab.js", "gzip, deflate, br", "text/javascript; charset=utf-8",
       "public, max-age=31536000, immutable", "gzip", "GZIP-BYTES"},
      {"/lumitrove.0123456789ab.js", "br;q=1.0, gzip;q=0", "text/javascript; charset=utf-8",
       "public, max-age=31536000, immutable", "", "var Module;"},
      {"/lumitrove.0123456789ab.js", "", "text/javascript; charset=utf-8", "public, max-age=31536000, immutable", "",
       "var Module;"},
      {"/icons/icon-192.png", "gzip", "image/png", "no-cache", "", "\x89PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " accept=" + c.accept);
    const auto r = site->get(c.path, c.accept);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, c.type);
    EXPECT_EQ(header(r, "Cache-Control"), c.cache);
    EXPECT_EQ(r.contentEncoding, c.encoding);
    ASSERT_TRUE(r.body);
    EXPECT_EQ(*r.body, c.body);
  }
  EXPECT_EQ(header(site->get("/lumitrove.0123456789ab.js", ""), "Vary"), "Accept-Encoding");
}

TEST_F(StaticSiteTest, RefusesPathsOutsideTheSiteAndHiddenOrMissingFiles) {
  for (const char* path : {"/../", "/icons/../../etc/passwd", "/./index.html", "/.hidden", "//index.html", "/icons/",
                           "/icons", "/link.txt", "/missing.js", "/index.html\\..", "index.html"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(site->get(path, "gzip").status, 404);
  }
}

TEST(StaticSiteOpen, NeedsAFolderWithAnIndex) {
  TempDir empty;
  EXPECT_FALSE(StaticSite::open(empty.path()));
  EXPECT_FALSE(StaticSite::open(empty.file("nowhere")));
}

// Over real HTTP: the precompressed bytes arrive untouched (not gzipped twice) and the
// gallery's scripts still answer beside the site (a GET of a script is not theirs).
TEST_F(StaticSiteTest, ServedBesideTheGalleryOverHttp) {
  ServerHarness server(Backend::kSqlite, ServerHarness::defaultConfig(), &*site);
  ASSERT_TRUE(server.ok()) << server.error();
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_decompress(false);
  auto js = cli.Get("/lumitrove.0123456789ab.js", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  EXPECT_EQ(js->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(js->body, "GZIP-BYTES");
  auto wasm = cli.Get("/lumitrove.0123456789ab.wasm");
  ASSERT_TRUE(wasm);
  EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
  EXPECT_EQ(wasm->body.size(), 8u);
  auto script = cli.Get("/tiara/app_init.php");
  ASSERT_TRUE(script);
  EXPECT_NE(script->status, 200);
  EXPECT_EQ(server.post("app_init.php", {{"uuid", ""}}).status, 200);
}

}  // namespace
