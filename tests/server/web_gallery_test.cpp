// Guards the gallery's web pages (GET /gallery, GET /d/<id>), over real HTTP on both storage
// backends, against:
// - pages that do not hold 24 designs in the sort order asked for, that skip or repeat designs
//   between pages, or that show counts other than the stored ones;
// - a malformed, repeated or out-of-range sort or page, or a page past the end, answered with
//   some page instead of 404; a shared link with tracking keys added that stops working;
// - a hidden, deleted, unknown or malformed design number answered with a page;
// - a cached page served after a like, download, hide, restore or delete changed it; a gzip
//   body that is not exactly the plain page;
// - an ETag that stays the same when the page changed, is shared by the plain and gzip forms,
//   or a 304 that is not given for a matching If-None-Match (or given for another tag);
// - link-preview tags that are missing, relative, or take their origin from the Host header;
// - any value reaching the page unescaped: the origin, a catalogue name;
// - a design page showing other base colours than the design's, or more layers than its base has;
// - the shipped nginx configuration not passing the pages through to the server.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "server/base/Gzip.h"
#include "server/http/EntityTag.h"
#include "server/pages/GalleryPages.h"
#include "server/pages/HtmlWriter.h"
#include "server/pages/WebGallery.h"
#include "tests/server/ServerHarness.h"

namespace {

// Plain copies of what the tests compare. A status of 0 means no response came at all, so a failed
// connection shows up as a wrong status and not as a null result being read.
struct Got {
  int status = 0;
  std::string body, etag, cacheControl, contentType, contentEncoding;
};

class WebGalleryTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ServerConfig config = ServerHarness::defaultConfig();
    config.publicOrigin = "https://gallery.example";
    server = std::make_unique<ServerHarness>(GetParam(), config);
    ASSERT_TRUE(server->ok()) << server->error();
    account = server->store().registerDevice("00000000000000000000000000000001", 1)->accountId;
  }

  Got get(const std::string& path, httplib::Headers headers = {}) {
    httplib::Client cli("127.0.0.1", server->port());
    // Without this httplib would unpack a gzip body by itself, and the tests could not check the
    // compressed bytes against the plain page.
    cli.set_decompress(false);
    auto res = cli.Get(path, headers);
    Got g;
    if (!res) return g;
    g.status = res->status;
    g.body = res->body;
    g.etag = res->get_header_value("ETag");
    g.cacheControl = res->get_header_value("Cache-Control");
    g.contentType = res->get_header_value("Content-Type");
    g.contentEncoding = res->get_header_value("Content-Encoding");
    return g;
  }

  // Designs with likes and downloads chosen so each order differs: returns them newest first.
  std::vector<int64_t> seed(int n) {
    std::vector<int64_t> ids;
    for (int i = 0; i < n; ++i) {
      Design d;
      // The modulo walks round the catalogue's bases, so n may be larger than their number. The
      // catalogue must hold at least one base and one jewel.
      d.baseId = server->catalogue().bases[static_cast<size_t>(i) % server->catalogue().bases.size()].id;
      d.baseColorType = 1;
      // Designs carry 0, 1, 2 or 3 jewels in turn, so the pages also meet a design without jewels.
      d.jewels.resize(static_cast<size_t>(i % 4));
      for (auto& j : d.jewels) j.values[0] = server->catalogue().jewels.front().id;
      // The last two arguments are the counts. They run 0, 7, 14, 21 and 0, 11, 5, 16 for the
      // first four designs, so neither order follows the insertion time 1000 + i. They also
      // repeat, after 31 and 17 designs, so larger seeds contain ties.
      ids.push_back(server->store().insertDesign(account, d, 1000 + i, (i * 7) % 31, (i * 11) % 17).value());
    }
    // Insertion went from oldest to newest. Reversed, ids[0] is the last design inserted, and
    // several tests rely on it having the highest number.
    std::reverse(ids.begin(), ids.end());
    return ids;
  }

  // The design numbers a gallery page links to, in order.
  static std::vector<int64_t> linked(const std::string& html) {
    // Page order and duplicates are both kept, so a comparison with the store notices a swapped or
    // repeated card.
    std::vector<int64_t> out;
    // The raw string needs its own delimiter because the pattern contains a closing bracket
    // followed by a quote, which would end a plain one. It matches the card's markup literally, so
    // a changed class or attribute order gives an empty list.
    static const std::regex card(R"re(<a class="card" href="/d/(\d+)">)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), card); it != std::sregex_iterator(); ++it)
      out.push_back(std::stoll((*it)[1]));
    return out;
  }
  // Asks the store directly, past the web pages and their cache, so a page is compared with the
  // stored order. The offset counts designs, not pages.
  std::vector<int64_t> expected(Store::Sort sort, int64_t offset) {
    std::vector<int64_t> out;
    auto page = server->store().list(sort, offset, GalleryPages::kPerPage, 0);
    for (const auto& l : page->designs) out.push_back(l.infoNo);
    return out;
  }

  std::unique_ptr<ServerHarness> server;
  int64_t account = 0;
};

// Compares each page with the store's own listing, then checks that the pages of one order fit
// together without gaps and that the links between them lead the right way.
TEST_P(WebGalleryTest, PagesHoldEachSortOrderInTwentyFours) {
  auto ids = seed(53);  // three pages: 24, 24, 5
  struct Case {
    const char* query;
    Store::Sort sort;
    int64_t page;
  };
  const Case cases[] = {
      {"", Store::Sort::kNewest, 1},
      {"?page=2", Store::Sort::kNewest, 2},
      {"?sort=new&page=3", Store::Sort::kNewest, 3},
      {"?sort=popular", Store::Sort::kMostLiked, 1},
      {"?page=2&sort=popular", Store::Sort::kMostLiked, 2},
      {"?sort=downloads&page=3", Store::Sort::kMostDownloaded, 3},
      {"?sort=trending", Store::Sort::kTrending, 1},
      {"?sort=trending&utm_source=chat&fbclid=x", Store::Sort::kTrending, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Got g = get(std::string("/gallery") + c.query);
    ASSERT_EQ(g.status, 200) << g.body;
    EXPECT_EQ(g.contentType, "text/html; charset=utf-8");
    // Pages count from 1 and offsets from 0: page 3 starts at offset 48, which leaves 53 - 48 = 5
    // designs.
    auto want = expected(c.sort, (c.page - 1) * GalleryPages::kPerPage);
    EXPECT_EQ(linked(g.body), want);
    // Fixes the size as well, since two empty lists would also be equal.
    EXPECT_EQ(want.size(), c.page < 3 ? 24u : 5u);
    // The current order is marked, and each card shows its stored counts.
    EXPECT_NE(g.body.find("aria-current=\"page\">" + std::string(GalleryPages::label(c.sort)) + "</a>"),
              std::string::npos);
    // The outer value() unwraps the store's result, and the optional inside it is empty when the
    // design is not listed.
    const auto found = server->store().findListed(want.front()).value();
    ASSERT_TRUE(found.has_value());
    const Store::Listed& first = found->entry;
    // The bracket before the number and the tag after it make the match cover the whole number, so
    // 4 is not found inside 14. The text stops at "like" so that it fits both singular and plural.
    EXPECT_NE(g.body.find(">" + std::to_string(first.likes) + "<span class=\"sr\"> like"), std::string::npos);
    EXPECT_NE(g.body.find(">" + std::to_string(first.downloads) + "<span class=\"sr\"> download"), std::string::npos);
    EXPECT_NE(g.body.find("src=\"/d/" + std::to_string(want.front()) + ".svg\""), std::string::npos);
  }
  // All pages of one order together hold every design once.
  std::set<int64_t> seen;
  // Inserting a number already in the set gives second == false, which marks a design shown on two
  // pages. The size check after the loop finds skipped ones. Designs with equal likes make this
  // depend on a fixed order among ties.
  for (int p = 1; p <= 3; ++p)
    for (int64_t id : linked(get("/gallery?sort=popular&page=" + std::to_string(p)).body))
      EXPECT_TRUE(seen.insert(id).second) << "design " << id << " twice";
  EXPECT_EQ(seen.size(), ids.size());
  // Page links: the first page leads to the next and the last, the last back.
  Got one = get("/gallery?sort=downloads");
  // Inside an attribute the ampersand is written as an entity, which a browser turns back into a
  // plain one when the link is followed.
  EXPECT_NE(one.body.find("href=\"/gallery?sort=downloads&amp;page=2\" rel=\"next\""), std::string::npos);
  // 53 designs at 24 a page make 3 pages, so this is the link to the last one.
  EXPECT_NE(one.body.find("href=\"/gallery?sort=downloads&amp;page=3\""), std::string::npos);
  EXPECT_EQ(one.body.find("rel=\"prev\""), std::string::npos);
  Got last = get("/gallery?sort=downloads&page=3");
  EXPECT_NE(last.body.find("href=\"/gallery?sort=downloads&amp;page=2\" rel=\"prev\""), std::string::npos);
  EXPECT_EQ(last.body.find("rel=\"next\""), std::string::npos);
}

TEST_P(WebGalleryTest, BadQueriesAndPagesPastTheEndAnswer404) {
  // 30 designs fill one page and leave 6 for the second, so page 3 is the first past the end.
  seed(30);  // two pages
  // One page has one accepted spelling: 01 and %32 would mean 1 and 2 once parsed or decoded, yet
  // both are refused. The twenty-digit number does not fit in 64 bits and must not wrap round to
  // some valid page.
  const char* bad[] = {
      "?page=3",
      "?page=0",
      "?page=01",
      "?page=-1",
      "?page=",
      "?page=2x",
      "?page=1&page=1",
      "?page=%32",
      "?page=99999999999999999999",
      "?sort=Popular",
      "?sort=",
      "?sort=liked",
      "?sort=new&sort=new",
      "?sort",
      "?page=100001",  // beyond the deepest page served
  };
  for (const char* q : bad) {
    Got g = get(std::string("/gallery") + q);
    EXPECT_EQ(g.status, 404) << q;
    // The closing quote right after the path means a link with a sort or page query does not
    // count.
    EXPECT_NE(g.body.find("href=\"/gallery\""), std::string::npos) << q << ": a way back to the gallery";
  }
  // A valid page from the same seed shows that the refusals above come from the queries
  // themselves.
  EXPECT_EQ(get("/gallery?page=2").status, 200);
  EXPECT_EQ(get("/gallery/").status, 404);
}

// Page 1 exists even with no designs to put on it, while page 2 is already past the end.
TEST_P(WebGalleryTest, EmptyGalleryShowsItsFirstPageOnly) {
  Got g = get("/gallery");
  ASSERT_EQ(g.status, 200);
  EXPECT_NE(g.body.find("No designs yet"), std::string::npos);
  EXPECT_EQ(g.body.find("og:image"), std::string::npos) << "no picture to preview";
  EXPECT_EQ(get("/gallery?page=2").status, 404);
}

TEST_P(WebGalleryTest, DesignPageShowsOnlyListedDesigns) {
  auto ids = seed(3);
  // a is the newest and has the highest number, so a + 100 below was never given out.
  const int64_t a = ids[0], b = ids[1], c = ids[2];
  ASSERT_TRUE(server->store().setHidden(b, true).value());
  ASSERT_TRUE(server->store().remove(c).value());
  struct Case {
    std::string path;
    int status;
  };
  const std::string sa = std::to_string(a);
  // Only the plain decimal number is an address, apart from extra query keys. For a single-digit
  // number such as 3, "/d/%33" decodes to "/d/3", so that case checks that an encoded digit is
  // refused too.
  const Case cases[] = {
      {"/d/" + sa, 200},
      {"/d/" + sa + "?utm_source=chat", 200},
      {"/d/" + std::to_string(b), 404},  // hidden
      {"/d/" + std::to_string(c), 404},  // deleted
      {"/d/" + std::to_string(a + 100), 404},
      {"/d/0", 404},
      {"/d/0" + sa, 404},
      {"/d/-" + sa, 404},
      {"/d/+" + sa, 404},
      {"/d/" + sa + "/", 404},
      {"/d/" + sa + ".html", 404},
      {"/d/%3" + sa, 404},
      {"/d/", 404},
      {"/d/9999999999999999999999", 404},
  };
  for (const Case& k : cases) {
    Got g = get(k.path);
    EXPECT_EQ(g.status, k.status) << k.path;
    // Checked for the refused paths as well: a 404 is also an HTML page, not a bare error.
    EXPECT_EQ(g.contentType, "text/html; charset=utf-8") << k.path;
  }
  Got g = get("/d/" + sa);
  auto found = server->store().findListed(a).value();
  EXPECT_NE(g.body.find("href=\"/?d=" + sa + "\">Open in Lumitrove</a>"), std::string::npos);
  EXPECT_NE(g.body.find("src=\"/d/" + sa + ".svg\""), std::string::npos);
  EXPECT_NE(g.body.find(">" + std::to_string(found->entry.likes) + "<span class=\"sr\"> like"), std::string::npos);
  // Restored, it is back.
  ASSERT_TRUE(server->store().setHidden(b, false).value());
  EXPECT_EQ(get("/d/" + std::to_string(b)).status, 200);
}

TEST_P(WebGalleryTest, PreviewTagsUseThePublicOriginNeverTheHost) {
  auto ids = seed(2);
  const std::string id = std::to_string(ids[0]);
  // The elements of a braced list in a range-for must share one type, so the literal is wrapped in
  // std::string to match the concatenated path beside it.
  for (const std::string& path : {"/d/" + id, std::string("/gallery")}) {
    SCOPED_TRACE(path);
    // Both headers name a foreign host, and the check below covers the whole page, not just the
    // preview tags.
    Got g = get(path, {{"Host", "evil.example"}, {"X-Forwarded-Host", "evil.example"}});
    ASSERT_EQ(g.status, 200);
    EXPECT_EQ(g.body.find("evil.example"), std::string::npos);
    // Both paths expect the picture of ids[0]: the gallery opens on the newest order, so its first
    // design is the one previewed.
    for (const std::string& tag :
         {"<meta property=\"og:image\" content=\"https://gallery.example/d/" + id + ".png\">",
          std::string("<meta property=\"og:image:width\" content=\"1200\">"),
          std::string("<meta property=\"og:image:height\" content=\"630\">"),
          std::string("<meta name=\"twitter:card\" content=\"summary_large_image\">"),
          "<meta name=\"twitter:image\" content=\"https://gallery.example/d/" + id + ".png\">",
          "<meta property=\"og:url\" content=\"https://gallery.example" + path + "\">",
          std::string("<meta property=\"og:title\" content=\""), std::string("<meta property=\"og:description\"")})
      EXPECT_NE(g.body.find(tag), std::string::npos) << tag;
  }
}

// Each form of a page is revalidated with its own tag. The gallery and a single design go through
// the same cases.
TEST_P(WebGalleryTest, EtagsAnd304) {
  auto ids = seed(3);
  const std::string design = "/d/" + std::to_string(ids[0]);
  for (const std::string& path : {std::string("/gallery?sort=popular"), design}) {
    SCOPED_TRACE(path);
    Got plain = get(path);
    Got zipped = get(path, {{"Accept-Encoding", "gzip"}});
    ASSERT_EQ(plain.status, 200);
    ASSERT_EQ(zipped.contentEncoding, "gzip");
    // The bodies are compared after unpacking, so the gzip form must hold the same page byte for
    // byte.
    EXPECT_EQ(Gzip::decompress(zipped.body).value(), plain.body);
    EXPECT_FALSE(plain.etag.empty());
    EXPECT_EQ(plain.etag.front(), '"') << "a strong tag";
    EXPECT_NE(plain.etag, zipped.etag) << "each form has its own tag";
    EXPECT_EQ(get(path).etag, plain.etag) << "unchanged page, same tag";
    EXPECT_NE(plain.cacheControl.find("max-age="), std::string::npos);
    struct Case {
      std::string ifNoneMatch;
      bool gzip;
      int status;
    };
    // If-None-Match takes a list, ignores the weak prefix W/ when comparing, and lets * stand for
    // any existing page. The gzip tag gives 304 only when the request accepts gzip, because a tag
    // names the exact bytes of one form.
    const Case cases[] = {
        {plain.etag, false, 304},
        {"\"other\", " + plain.etag, false, 304},
        {"W/" + plain.etag, false, 304},
        {"*", false, 304},
        {zipped.etag, true, 304},
        {zipped.etag, false, 200},  // the gzip form's tag does not stand for the plain one
        {"\"other\"", false, 200},
    };
    for (const Case& c : cases) {
      httplib::Headers h = {{"If-None-Match", c.ifNoneMatch}};
      if (c.gzip) h.emplace("Accept-Encoding", "gzip");
      Got g = get(path, h);
      EXPECT_EQ(g.status, c.status) << c.ifNoneMatch;
      // A 304 has no body but still names the tag, so the client knows which stored copy it may go
      // on using.
      if (c.status == 304) {
        EXPECT_TRUE(g.body.empty());
        EXPECT_FALSE(g.etag.empty());
      }
    }
  }
  const Got gallery = get("/gallery"), one = get(design);
  EXPECT_NE(gallery.cacheControl, one.cacheControl) << "gallery pages go stale sooner";
}

TEST_P(WebGalleryTest, EveryWriteIsSeenByTheNextPage) {
  // Four designs fit on the first gallery page, so the target can be missing from it only by being
  // unlisted, never by moving to page 2.
  auto ids = seed(4);
  const std::string uuid = server->newDevice();
  const int64_t target = ids[1];
  const std::string design = "/d/" + std::to_string(target);
  // Reads the number that follows the heart icon's closing svg tag, taking the first such counter
  // on the page. Returns -1 when there is none, which equals no stored count. The dot does not
  // match a newline, so icon and number must stay on one line.
  auto likesShown = [&](const std::string& html) {
    std::smatch m;
    static const std::regex likes(R"re(<span class="like">.*?</svg>(\d+)<span)re");
    return std::regex_search(html, m, likes) ? std::stoll(m[1]) : -1;
  };
  struct Step {
    const char* what;
    // Returns void because ASSERT_TRUE needs that inside a lambda. A failed ASSERT leaves only the
    // step's lambda, and the loop carries on with the checks.
    std::function<void()> act;
    int designStatus;
    bool inGallery;
  };
  // The order matters, as each step starts from what the one before left: restore needs the hidden
  // design, and delete comes last because nothing after it could show the target. Likes and
  // downloads go through the app's own signed requests, the others straight to the store.
  const Step steps[] = {
      {"like",
       [&] {
         server->signedPost("app_updataGoodItemTiara.php", uuid, {{"infoNo", std::to_string(target)}});
       },
       200, true},
      {"download",
       [&] {
         server->signedPost("app_updataDLItemTiara.php", uuid, {{"infoNo", std::to_string(target)}});
       },
       200, true},
      {"hide", [&] { ASSERT_TRUE(server->store().setHidden(target, true).value()); }, 404, false},
      {"restore", [&] { ASSERT_TRUE(server->store().setHidden(target, false).value()); }, 200, true},
      {"delete", [&] { ASSERT_TRUE(server->store().remove(target).value()); }, 404, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Both pages cached at the old version, plain and gzip.
    const Got galleryBefore = get("/gallery"), designBefore = get(design);
    get("/gallery", {{"Accept-Encoding", "gzip"}});
    s.act();
    Got after = get(design);
    EXPECT_EQ(after.status, s.designStatus);
    Got gallery = get("/gallery");
    Got zipped = get("/gallery", {{"Accept-Encoding", "gzip"}});
    // Both forms must come from the same version: a gzip copy kept from before the write would
    // unpack to the old page.
    EXPECT_EQ(Gzip::decompress(zipped.body).value(), gallery.body);
    auto shown = linked(gallery.body);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), target) != shown.end(), s.inGallery);
    // Every step must change the gallery's tag, including those that change only the list and no
    // counter.
    EXPECT_NE(gallery.etag, galleryBefore.etag);
    // A hidden or deleted design answers with a 404 page, which has no counters to compare.
    if (s.designStatus == 200) {
      auto stored = server->store().findListed(target).value();
      EXPECT_EQ(likesShown(after.body), stored->entry.likes);
      EXPECT_NE(after.body.find(">" + std::to_string(stored->entry.downloads) + "<span class=\"sr\"> download"),
                std::string::npos);
      EXPECT_NE(after.etag, designBefore.etag);
      // A client holding the old page gets the new one, not 304.
      EXPECT_EQ(get(design, {{"If-None-Match", designBefore.etag}}).status, 200);
    }
  }
}

TEST_P(WebGalleryTest, ValuesAreEscaped) {
  auto ids = seed(1);
  // The origin comes from the settings, which refuse such a value; the page escapes it anyway.
  server->gallery().web().setOrigin("https://x.example/\"><script>alert(1)</script>'");
  for (const std::string& path : {"/d/" + std::to_string(ids[0]), std::string("/gallery")}) {
    Got g = get(path);
    ASSERT_EQ(g.status, 200);
    // Looks for any script tag at all, so a page that gained a script of its own would fail here
    // too.
    EXPECT_EQ(g.body.find("<script"), std::string::npos) << path;
    // The value closes the attribute and the tag before it opens a script, so quote, brackets and
    // apostrophe must all be escaped for the text to stay inside the attribute.
    EXPECT_NE(g.body.find("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&#39;"), std::string::npos) << path;
  }
}

// Asks for the same pages through nginx over HTTPS and straight from the server, and expects equal
// bodies.
TEST_P(WebGalleryTest, PagesPassThroughTheShippedNginx) {
  auto ids = seed(2);
  NginxFront nginx(server->port());
  ASSERT_TRUE(nginx.error().empty()) << nginx.error();
  httplib::Client cli("https://127.0.0.1:" + std::to_string(nginx.port()));
  cli.enable_server_certificate_verification(false);
  for (const std::string& path : {std::string("/gallery?sort=popular"), "/d/" + std::to_string(ids[0])}) {
    auto res = cli.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_NE(res->body.find("<a class=\"brand\""), std::string::npos) << path << ": the server's page";
    EXPECT_EQ(res->body, get(path).body) << path;
    // The tag that came out through nginx goes back in through it, so this holds only if both ETag
    // and If-None-Match survive the way.
    auto again = cli.Get(path, {{"If-None-Match", res->get_header_value("ETag")}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304) << path;
  }
  // Despite the variable's name this is an unknown design: ids[0] is the highest number, so 50
  // above it was never given out.
  auto hidden = cli.Get("/d/" + std::to_string(ids[0] + 50));
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->status, 404);
}

// Runs each TEST_P above once per backend, with the backend's name in the test's name. The plain
// TESTs below need no server and run once.
INSTANTIATE_TEST_SUITE_P(Backends, WebGalleryTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

TEST(HtmlWriterTest, EscapesForTextAndAttributes) {
  struct Case {
    std::string in, out;
  };
  // The control-character case gives its length because a NUL would otherwise end the string
  // early. It counts 8 characters plus the literal's own terminating NUL, 9 in all. NUL, 0x01,
  // 0x1f and 0x7f are dropped, while tab and newline stay.
  const Case cases[] = {
      {"plain text 123", "plain text 123"},
      {"a & b", "a &amp; b"},
      {"<script>", "&lt;script&gt;"},
      {"\" onerror=\"x", "&quot; onerror=&quot;x"},
      {"' onload='x", "&#39; onload=&#39;x"},
      {"&amp;", "&amp;amp;"},  // never taken for a reference already written
      {std::string("a\0b\x01\x1f\x7f c", 9), "ab c"},
      {"tab\tand\nline", "tab\tand\nline"},
      {"Diad\xc3\xa8me \xe2\x99\xa5", "Diad\xc3\xa8me \xe2\x99\xa5"},  // UTF-8 passes as it is
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlWriter::escaped(c.in), c.out) << c.in;
}

TEST(GalleryPagesTest, HostileCatalogueNamesAreEscaped) {
  PartsCatalogue catalogue;
  // The id 7 matches baseId below, which is how this name gets onto the pages. It holds all five
  // characters that need escaping.
  catalogue.bases.push_back({7, 2, 1.0f, "<img src=x onerror=alert(1)> \"Q\" & 'A'"});
  GalleryPages pages("https://gallery.example", catalogue);
  Store::Listed l;
  l.infoNo = 42;
  l.design.baseId = 7;
  l.design.baseColorType = 2;
  l.likes = 1234;
  l.downloads = 1;
  Store::Page page;
  page.total = 1;
  page.designs.push_back(l);
  for (const std::string& html : {pages.design(l), pages.gallery(page, Store::Sort::kTrending, 1)}) {
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(html.find("\"Q\""), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt; &quot;Q&quot; &amp; &#39;A&#39;"), std::string::npos);
    // 1234 is shown with a thousands separator and the plural.
    EXPECT_NE(html.find(">1,234<span class=\"sr\"> likes"), std::string::npos);
    // The bracket straight after the word proves the singular, as "downloads" would not match.
    EXPECT_NE(html.find(">1<span class=\"sr\"> download<"), std::string::npos);
  }
}

TEST(GalleryPagesTest, BaseColoursAsTheDesignHasThem) {
  // Left empty on purpose of the check: the layers shown must follow from baseColorType and the
  // design's own values, with no base to look up.
  PartsCatalogue catalogue;
  Store::Listed l;
  l.infoNo = 3;
  // Three values for each layer, red, green and blue, scaled from 0..100000 to 0..255 and rounded.
  // 50000 gives 127.5 and so 80 in hex, 12345 gives 31.48 and so 1f, and 99999 gives 254.997 and
  // so ff.
  l.design.values = {100000, 0, 50000, 0, 100000, 100000, 12345, 99999, 100000};
  struct Case {
    int colorType;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1, {"#ff0080"}},
      {2, {"#ff0080", "#00ffff"}},
      {3, {"#ff0080", "#00ffff", "#1fffff"}},
      {7, {"#ff0080", "#00ffff", "#1fffff"}},  // out of range: at most the three layers
  };
  GalleryPages pages("https://gallery.example", catalogue);
  for (const Case& c : cases) {
    l.design.baseColorType = c.colorType;
    const std::string html = pages.design(l);
    size_t swatches = 0;
    for (size_t at = html.find("<li style=\"background:#"); at != std::string::npos;
         at = html.find("<li style=\"background:#", at + 1))
      ++swatches;
    // Counting the swatches catches a layer too many, which the search for the expected ones below
    // would not notice.
    EXPECT_EQ(swatches, c.shown.size()) << c.colorType;
    for (size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_NE(html.find("Colour " + std::to_string(i + 1) + ": " + c.shown[i]), std::string::npos) << c.shown[i];
  }
}

TEST(WebGalleryOriginTest, OriginsAndTags) {
  struct Origin {
    std::string listen;
    int port;
    std::string origin;
  };
  const Origin origins[] = {
      {"127.0.0.1:8765", 8765, "http://127.0.0.1:8765"}, {"127.0.0.1:0", 41234, "http://127.0.0.1:41234"},
      {"0.0.0.0:80", 80, "http://127.0.0.1:80"},         {"[::]:8765", 8765, "http://[::1]:8765"},
      {"[::1]:8765", 8765, "http://[::1]:8765"},         {"gallery.example:8080", 8080, "http://gallery.example:8080"},
  };
  for (const Origin& o : origins) EXPECT_EQ(WebGallery::originFor(o.listen, o.port), o.origin) << o.listen;
  EXPECT_TRUE(EntityTag::matches("\"a\"", "\"a\""));
  // The list is split at commas, and spaces and tabs around each tag are ignored.
  EXPECT_TRUE(EntityTag::matches(" \"b\" ,\t\"a\" ", "\"a\""));
  // Tags are compared whole and with their quotes, so neither a longer tag that begins the same
  // nor the bare letter further down matches.
  EXPECT_FALSE(EntityTag::matches("\"a-gz\"", "\"a\""));
  EXPECT_FALSE(EntityTag::matches("", "\"a\""));
  EXPECT_FALSE(EntityTag::matches("a", "\"a\""));
}

}  // namespace
