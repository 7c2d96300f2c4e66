/*
 * Builds complete HTML pages as strings for a gallery listing, a single design and a "not found"
 * answer, from data the caller has already fetched. Each page method fills a Head, calls open,
 * writes its own main element and finishes with close, all through one HtmlWriter that appends to
 * a local string. The text helpers make the wording and the paths, and the same results feed the
 * visible page and its link-preview tags, so the two agree. Fixed markup goes through raw, while
 * names, paths and other composed text go through text, which does the escaping. The page methods
 * are const and keep nothing between calls, sharing just the origin and the catalogue.
 */
#include "server/pages/GalleryPages.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/core/TiaraFrame.h"
#include "server/pages/HtmlWriter.h"

namespace {
// One row per sort order: the value, its name in URLs, its button label. slug, label, sortNamed
// and the row of sort links all read this table, and the links appear in its order. The URL names
// are part of addresses people have saved, so renaming one breaks those links. Keep the array size
// equal to the number of rows: a larger size would add a row whose names are null pointers.
constexpr std::array<std::pair<Store::Sort, std::pair<const char*, const char*>>, 4> kSorts = {{
    {Store::Sort::kNewest, {"new", "New"}},
    {Store::Sort::kMostLiked, {"popular", "Popular"}},
    {Store::Sort::kMostDownloaded, {"downloads", "Downloads"}},
    {Store::Sort::kTrending, {"trending", "Trending"}},
}};

// The app's colours: ink, paper and its edge, the rose accents and the deeper rose of the filled
// buttons (white text on it reads at 4.5:1 or more), their plum borders, the
// soft secondary buttons and the gold highlights, over the editor's lilac-to-cream backdrop;
// the band at the top is the title screen's night sky. Two columns on a phone, up to six on a
// wide screen (24 divides by each count).
constexpr const char* kStyle =
    ":root{--ink:#3b2954;--paper:#fdf8ff;--edge:#ccb3e6;--rose:#b8669e;--deep:#9e4d87;--plum:#7d4080;--soft:#ede0f7;"
    "--gold:#edc773}"
    "*{box-sizing:border-box}"
    "html{background:#f5eef5 linear-gradient(#efe6f7,#fbf3e6) fixed;color:var(--ink);"
    "font:16px/1.45 system-ui,-apple-system,'Segoe UI',Roboto,'DejaVu Sans',sans-serif}"
    "body{margin:0;min-height:100vh;display:flex;flex-direction:column}"
    "a{color:var(--plum)}"
    "a:focus-visible{outline:3px solid var(--plum);outline-offset:3px}"
    ".sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}"
    ".skip{position:absolute;left:-9999px;top:8px;background:var(--paper);color:var(--ink);padding:8px 14px;"
    "border-radius:10px;font-weight:700;z-index:2}"
    ".skip:focus{left:8px}"
    ".top{background:linear-gradient(120deg,#2a0f4e,#6a2466 55%,#a8457a);color:#fff;padding:12px 18px;"
    "display:flex;align-items:center;gap:12px;flex-wrap:wrap}"
    ".top a:focus-visible{outline-color:var(--gold)}"
    ".brand{color:var(--gold);font-weight:800;font-size:1.55rem;letter-spacing:.03em;text-decoration:none;"
    "display:flex;align-items:center;gap:8px;text-shadow:0 1px 2px #2a0f4e}"
    ".brand svg{width:30px;height:30px}"
    ".tag{color:#f6e6ff;font-size:.95rem}"
    ".top .app{margin-left:auto;color:#fff;font-weight:700;text-decoration:none;padding:6px 14px;"
    "border:2px solid rgba(255,255,255,.55);border-radius:999px;font-size:.95rem}"
    ".top .app:hover{background:rgba(255,255,255,.12)}"
    "@media(max-width:480px){.tag{display:none}.brand{font-size:1.35rem}.top{padding:10px 14px}"
    ".top .app{padding:5px 12px;font-size:.9rem}}"
    "main{width:100%;max-width:1320px;margin:0 auto;padding:14px 14px 32px;flex:1}"
    "h1{font-size:1.55rem;margin:6px 0 12px}"
    ".sorts{display:flex;flex-wrap:wrap;gap:8px;margin:0 0 10px}"
    ".sorts a{padding:7px 16px;border-radius:999px;background:var(--soft);color:var(--ink);text-decoration:none;"
    "font-weight:700;border:2px solid var(--edge)}"
    ".sorts a:hover{border-color:var(--rose)}"
    ".sorts a[aria-current]{background:var(--deep);border-color:var(--plum);color:#fff}"
    ".summary{margin:0 0 14px;color:#6b5a80}"
    ".grid{list-style:none;margin:0;padding:0;display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:12px}"
    "@media(min-width:640px){.grid{grid-template-columns:repeat(3,minmax(0,1fr));gap:16px}}"
    "@media(min-width:960px){.grid{grid-template-columns:repeat(4,minmax(0,1fr))}}"
    "@media(min-width:1600px){main{max-width:1880px}.grid{grid-template-columns:repeat(6,minmax(0,1fr))}}"
    ".card{display:block;height:100%;background:var(--paper);border:2px solid var(--edge);border-radius:16px;"
    "overflow:hidden;color:var(--ink);text-decoration:none;box-shadow:0 2px 10px rgba(59,41,84,.08)}"
    ".card:hover{border-color:var(--rose);box-shadow:0 4px 16px rgba(125,64,128,.18)}"
    ".card:focus-visible{outline-offset:2px}"
    ".pic{display:block;width:100%;height:auto;aspect-ratio:15/11;object-fit:contain;"
    "background:radial-gradient(#fff 30%,#f3eaf8)}"
    ".counts{display:flex;gap:14px;align-items:center;padding:8px 12px 10px;font-weight:700;font-size:.98rem}"
    ".counts span{display:inline-flex;align-items:center;gap:5px}"
    ".counts svg{width:18px;height:18px;flex:none}"
    ".like svg{color:var(--rose)}.dl svg{color:var(--plum)}"
    ".empty{background:var(--paper);border:2px dashed var(--edge);border-radius:16px;padding:28px;text-align:center}"
    ".pager{display:flex;flex-wrap:wrap;gap:6px;justify-content:center;align-items:center;margin:22px 0 0}"
    ".pager a,.pager span{min-width:42px;padding:8px 12px;border-radius:999px;text-align:center;font-weight:700}"
    ".pager a{background:var(--paper);border:2px solid var(--edge);color:var(--ink);text-decoration:none}"
    ".pager a:hover{border-color:var(--rose)}"
    ".pager [aria-current]{background:var(--deep);color:#fff;border:2px solid var(--plum)}"
    ".pager .gap{min-width:0;padding:8px 2px}"
    ".back{display:inline-block;margin:2px 0 12px;font-weight:700;text-decoration:none}"
    ".design{display:grid;gap:18px;align-items:start}"
    "@media(min-width:960px){.design{grid-template-columns:minmax(0,2fr) minmax(280px,1fr);gap:28px}}"
    ".stage{margin:0;background:var(--paper);border:2px solid var(--edge);border-radius:20px;overflow:hidden;"
    "box-shadow:0 4px 18px rgba(59,41,84,.12)}"
    ".info{background:var(--paper);border:2px solid var(--edge);border-radius:20px;padding:18px 20px 22px}"
    ".info h1{margin:0 0 4px}"
    ".sub{margin:0 0 12px;color:#6b5a80}"
    ".info .counts{padding:0;margin:0 0 14px;font-size:1.1rem;flex-wrap:wrap}"
    ".info .counts svg{width:22px;height:22px}"
    ".swatches{display:flex;gap:8px;margin:0 0 18px;padding:0;list-style:none}"
    ".swatches li{width:30px;height:30px;border-radius:50%;border:2px solid var(--edge)}"
    ".cta{display:inline-block;background:var(--deep);border:2px solid var(--plum);color:#fff;text-decoration:none;"
    "font-weight:800;font-size:1.12rem;padding:13px 28px;border-radius:999px;box-shadow:0 3px 0 var(--plum)}"
    ".cta:hover{background:#8a3f76}"
    ".hint{margin:14px 0 0;color:#6b5a80;font-size:.95rem}"
    "footer{text-align:center;padding:18px 14px 26px;color:#6b5a80;font-size:.92rem}";

// Icons drawn once and used by reference: the app's like heart, download arrow and crown.
constexpr const char* kIcons =
    "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\">"
    "<symbol id=\"i-like\" viewBox=\"0 0 128 128\"><path fill=\"currentColor\" d=\"M64 110C58 98 12 72 12 "
    "42 12 24 26 14 40 14 51 14 60 21 64 32 68 21 77 14 88 14 102 14 116 24 116 42 116 72 70 98 64 110Z\"/>"
    "</symbol>"
    "<symbol id=\"i-dl\" viewBox=\"0 0 128 128\"><g fill=\"none\" stroke=\"currentColor\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\"><path stroke-width=\"14\" d=\"M64 14V76M44 54L64 78 84 54\"/>"
    "<path stroke-width=\"12\" d=\"M18 86V108H110V86\"/></g></symbol>"
    "<symbol id=\"i-crown\" viewBox=\"0 0 128 128\"><path fill=\"#edc773\" stroke=\"#fff3c4\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\" d=\"M14 96L8 38 40 62 64 20 88 62 120 38 114 96Z\"/>"
    "<circle cx=\"64\" cy=\"74\" r=\"9\" fill=\"#ff5aa8\"/><rect x=\"14\" y=\"100\" width=\"100\" height=\"12\" "
    "rx=\"5\" fill=\"#d8962c\"/></symbol></svg>";

// "1,234"
std::string grouped(int64_t n) {
  // The sign is taken off first and put back at the end, so that the grouping counts digits only
  // and never sets a comma right after a minus.
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the number of digits left, this one included, is a multiple
    // of three. For 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567. The
    // test on i keeps 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}
// Only exactly 1 takes the singular, so an empty gallery reads "0 designs".
std::string counted(int64_t n, const char* one, const char* many) { return grouped(n) + ' ' + (n == 1 ? one : many); }

// The number stays ungrouped here, since a comma would not belong in the path. Callers add ".svg"
// or ".png" to get the drawing or the link preview that DesignPictures answers.
std::string designPath(int64_t infoNo) { return "/d/" + std::to_string(infoNo); }

// The tags of a page: title, description, canonical URL, Open Graph and Twitter card (with the
// picture when there is one).
struct Head {
  // The path and image are relative to the site and start with a slash; open puts the origin in
  // front, because canonical and Open Graph addresses have to be absolute. An empty image means a
  // page without a preview picture, and imageAlt is then not used.
  std::string title, description, path, image, imageAlt;
};

// Writes everything from the doctype to the end of the page header and leaves body open, so each
// caller must write its main element next and then call close. That element needs the id "main",
// which is the target of the skip link written here.
void open(HtmlWriter& w, const std::string& origin, const Head& h) {
  w.raw(
       "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
       "<title>")
      .text(h.title)
      .raw("</title><meta name=\"description\" content=\"")
      .text(h.description)
      .raw("\"><link rel=\"canonical\" href=\"")
      .text(origin + h.path)
      .raw(
          "\"><link rel=\"icon\" href=\"data:,\">"
          "<meta property=\"og:type\" content=\"website\"><meta property=\"og:site_name\" content=\"Lumitrove\">"
          "<meta property=\"og:title\" content=\"")
      .text(h.title)
      .raw("\"><meta property=\"og:description\" content=\"")
      .text(h.description)
      .raw("\"><meta property=\"og:url\" content=\"")
      .text(origin + h.path)
      .raw("\">");
  // The declared size has to be the size of the picture actually served at the path. GalleryPages
  // and DesignPictures each hold their own 1200 x 630 constants, so a change to one must be made
  // in the other as well.
  if (!h.image.empty()) {
    w.raw("<meta property=\"og:image\" content=\"")
        .text(origin + h.image)
        .raw("\"><meta property=\"og:image:type\" content=\"image/png\"><meta property=\"og:image:width\" content=\"")
        .number(GalleryPages::kPreviewWidth)
        .raw("\"><meta property=\"og:image:height\" content=\"")
        .number(GalleryPages::kPreviewHeight)
        .raw("\"><meta property=\"og:image:alt\" content=\"")
        .text(h.imageAlt)
        .raw("\"><meta name=\"twitter:card\" content=\"summary_large_image\"><meta name=\"twitter:image\" content=\"")
        .text(origin + h.image)
        .raw("\"><meta name=\"twitter:image:alt\" content=\"")
        .text(h.imageAlt)
        .raw("\">");
  } else {
    // Without a picture the small card is asked for, since the large one is built around an image.
    w.raw("<meta name=\"twitter:card\" content=\"summary\">");
  }
  // The style sheet and the icons are constants of this file and go in raw: escaping would damage
  // the quotes in the CSS and the tags of the SVG. The icons are in every page because the crown
  // in the header, and the heart and arrow of counts, refer to their symbols by id.
  w.raw("<meta name=\"twitter:title\" content=\"")
      .text(h.title)
      .raw("\"><meta name=\"twitter:description\" content=\"")
      .text(h.description)
      .raw("\"><style>")
      .raw(kStyle)
      .raw("</style></head><body>")
      .raw(kIcons)
      .raw(
          "<a class=\"skip\" href=\"#main\">Skip to the content</a>"
          "<header class=\"top\"><a class=\"brand\" href=\"/gallery\"><svg aria-hidden=\"true\"><use "
          "href=\"#i-crown\"/>"
          "</svg>Lumitrove</a><span class=\"tag\">Tiara gallery</span>"
          "<a class=\"app\" href=\"/\">Design your own</a></header>");
}

void close(HtmlWriter& w) {
  w.raw("<footer>Made with Lumitrove, the tiara designer. Designs are posted by its users.</footer></body></html>");
}

// Relies on open having put the icon symbols into the same page. The icons are hidden from screen
// readers, so the unit follows each number in visually hidden text; its leading space keeps "12"
// and "likes" apart when read aloud.
void counts(HtmlWriter& w, int64_t likes, int64_t downloads) {
  w.raw("<span class=\"counts\"><span class=\"like\"><svg aria-hidden=\"true\"><use href=\"#i-like\"/></svg>")
      .text(grouped(likes))
      .raw("<span class=\"sr\">")
      .text(likes == 1 ? " like" : " likes")
      .raw("</span></span><span class=\"dl\"><svg aria-hidden=\"true\"><use href=\"#i-dl\"/></svg>")
      .text(grouped(downloads))
      .raw("<span class=\"sr\">")
      .text(downloads == 1 ? " download" : " downloads")
      .raw("</span></span></span>");
}

// The width and height attributes give the browser the picture's proportions before it arrives, so
// the text below does not jump. Both endings of the tag begin with the quote that closes the
// height attribute, and must go on doing so.
void picture(HtmlWriter& w, int64_t infoNo, const std::string& alt, bool lazy) {
  w.raw("<img class=\"pic\" src=\"")
      .text(designPath(infoNo) + ".svg")
      .raw("\" alt=\"")
      .text(alt)
      .raw("\" width=\"")
      .number(static_cast<int64_t>(TiaraFrame::kWidth))
      .raw("\" height=\"")
      .number(static_cast<int64_t>(TiaraFrame::kHeight))
      .raw(lazy ? "\" loading=\"lazy\" decoding=\"async\">" : "\" decoding=\"async\">");
}

// Page links: previous and next, the first and last page, and the two around the current one.
void pager(HtmlWriter& w, Store::Sort sort, int64_t pageNo, int64_t pages) {
  // An empty gallery has 0 pages and a small one has 1; neither has anywhere else to go, so no
  // navigation is written.
  if (pages < 2) return;
  w.raw("<nav class=\"pager\" aria-label=\"Pages\">");
  // The path goes through text because it may hold an ampersand between its two parameters, which
  // must be escaped inside an attribute. The rel value is written raw and so has to be a fixed
  // word.
  auto link = [&](int64_t to, const std::string& text, const char* rel) {
    w.raw("<a href=\"").text(GalleryPages::galleryPath(sort, to)).raw("\"");
    if (rel) w.raw(" rel=\"").raw(rel).raw("\"");
    w.raw(">").text(text).raw("</a>");
  };
  if (pageNo > 1) link(pageNo - 1, "\u2039 Previous", "prev");
  int64_t shown = 0;
  // The candidates come in rising order but may repeat or fall outside the range at either end. On
  // page 1 of 2 they are 1, 0, 1, 2, 2, and the check against the last number shown leaves just 1
  // and 2.
  for (int64_t p : {int64_t{1}, pageNo - 1, pageNo, pageNo + 1, pages}) {
    if (p < 1 || p > pages || p <= shown) continue;
    // A dot gap stands wherever at least one page is left out. Page 5 of 9 gives 1, gap, 4, 5, 6,
    // gap, 9, while page 3 of 9 has no gap after 1 because 2 follows directly. The first
    // candidate, 1, never gets one, as shown starts at 0.
    if (p > shown + 1) w.raw("<span class=\"gap\" aria-hidden=\"true\">\u2026</span>");
    if (p == pageNo) {
      // The current page is a span and not a link, and aria-current both tells screen readers so
      // and selects its filled style in kStyle.
      w.raw("<span aria-current=\"page\"><span class=\"sr\">Page </span>").number(p).raw("</span>");
    } else {
      w.raw("<a href=\"").text(GalleryPages::galleryPath(sort, p)).raw("\"><span class=\"sr\">Page </span>");
      w.number(p).raw("</a>");
    }
    shown = p;
  }
  if (pageNo < pages) link(pageNo + 1, "Next \u203a", "next");
  w.raw("</nav>");
}
}  // namespace

// The catalogue is kept by reference, so it must outlive this object; the origin is held as the
// object's own string.
GalleryPages::GalleryPages(std::string origin, const PartsCatalogue& catalogue)
    : origin_(std::move(origin)), catalogue_(catalogue) {}

// The returned view points at a string literal in kSorts, so it stays valid for as long as the
// program runs.
std::string_view GalleryPages::slug(Store::Sort sort) {
  for (const auto& [s, names] : kSorts)
    if (s == sort) return names.first;
  // Reached only when a sort order has no row in kSorts. With asserts on it stops the program;
  // with NDEBUG defined the page is still served, under the name of the newest-first order.
  assert(false && "GalleryPages::slug: a sort order without a name; add it to kSorts");
  return "new";
}
std::string_view GalleryPages::label(Store::Sort sort) {
  for (const auto& [s, names] : kSorts)
    if (s == sort) return names.second;
  assert(false && "GalleryPages::label: a sort order without a name; add it to kSorts");
  return "New";
}
// The match is exact and case-sensitive: "popular" is found, "Popular" is not. "new" is accepted
// too, although galleryPath never writes it. What an unknown name leads to is left to the caller.
std::optional<Store::Sort> GalleryPages::sortNamed(std::string_view name) {
  for (const auto& [s, names] : kSorts)
    if (name == names.first) return s;
  return std::nullopt;
}

std::string GalleryPages::galleryPath(Store::Sort sort, int64_t pageNo) {
  std::string path = "/gallery";
  // The separator depends on whether a sort parameter came first: newest page 2 gives
  // /gallery?page=2, popular page 1 gives /gallery?sort=popular, and popular page 2 gives
  // /gallery?sort=popular&page=2. The ampersand is plain, so the result must be escaped when it is
  // put into HTML.
  const char* join = "?";
  if (sort != Store::Sort::kNewest) {
    path += "?sort=" + std::string(slug(sort));
    join = "&";
  }
  if (pageNo != 1) path += join + std::string("page=") + std::to_string(pageNo);
  return path;
}

// An id missing from the catalogue and a base with an empty name both become "Tiara". The callers
// compare with exactly that word to tell the fallback from a real name, so changing it means
// changing them too.
std::string GalleryPages::baseName(int32_t baseId) const {
  const CatalogueItem* base = catalogue_.base(baseId);
  return base && !base->name.empty() ? base->name : "Tiara";
}

std::string GalleryPages::describe(const Design& d) const {
  const size_t n = d.jewels.size();
  std::string name = baseName(d.baseId);
  // The comparison avoids "Tiara tiara": a base called "Heart princess" gives "Heart princess
  // tiara", and the fallback stays "Tiara".
  std::string text = name + (name == "Tiara" ? "" : " tiara");
  if (n == 0) return text + " without jewels";
  return text + " with " + counted(static_cast<int64_t>(n), "jewel", "jewels");
}

std::string GalleryPages::gallery(const Store::Page& page, Store::Sort sort, int64_t pageNo) const {
  // Rounds up at 24 designs a page: 48 designs give 2 pages, 49 give (49 + 23) / 24 = 3, and 0
  // give 0.
  const int64_t pages = pageCount(page.total);
  std::string out;
  // An estimate that saves reallocations while the page grows; a longer page is still written in
  // full.
  out.reserve(4096 + page.designs.size() * 700);
  HtmlWriter w(out);
  Head h;
  h.title = std::string("Lumitrove gallery: ") + std::string(label(sort)) +
            (pageNo > 1 ? ", page " + std::to_string(pageNo) : "");
  h.description = "Tiaras designed and posted by the users of Lumitrove, the tiara designer. " +
                  counted(page.total, "design", "designs") + " so far.";
  h.path = galleryPath(sort, pageNo);
  // The first design on the page stands for the whole page in link previews. An empty page leaves
  // the image unset, which makes open choose the small card.
  if (!page.designs.empty()) {
    h.image = designPath(page.designs.front().infoNo) + ".png";
    h.imageAlt = describe(page.designs.front().design);
  }
  open(w, origin_, h);
  w.raw("<main id=\"main\"><h1>Gallery</h1><nav class=\"sorts\" aria-label=\"Sort order\">");
  for (const auto& [s, names] : kSorts) {
    // Changing the order always leads to page 1, since a page number in one order says nothing
    // about the same number in another.
    w.raw("<a href=\"").text(galleryPath(s, 1)).raw("\"");
    if (s == sort) w.raw(" aria-current=\"page\"");
    w.raw(">").text(names.second).raw("</a>");
  }
  w.raw("</nav>");
  if (page.designs.empty()) {
    w.raw("<p class=\"empty\">No designs yet. Post one from the gallery in the app, and it shows here.</p>");
  } else {
    w.raw("<p class=\"summary\">").text(counted(page.total, "design", "designs"));
    if (pages > 1) w.text(" \u00b7 page " + grouped(pageNo) + " of " + grouped(pages));
    w.raw("</p><ul class=\"grid\">");
    // Cards 0 to 5 load at once and the seventh is the first lazy one. Six is also the widest grid
    // in kStyle, so a change to the column count there should be matched here.
    size_t i = 0;
    for (const Store::Listed& l : page.designs) {
      w.raw("<li><a class=\"card\" href=\"").text(designPath(l.infoNo)).raw("\">");
      // The first row is on screen at once; the rest load as they scroll in.
      picture(w, l.infoNo, describe(l.design), i++ >= 6);
      counts(w, l.likes, l.downloads);
      w.raw("</a></li>");
    }
    w.raw("</ul>");
  }
  // Stands outside the branch above because pager itself writes nothing for fewer than two pages.
  pager(w, sort, pageNo, pages);
  w.raw("</main>");
  close(w);
  return out;
}

std::string GalleryPages::design(const Store::Listed& l, const Store::Lineage& lineage) const {
  std::string out;
  out.reserve(8192);
  HtmlWriter w(out);
  const std::string name = baseName(l.design.baseId);
  const std::string what = describe(l.design);
  Head h;
  h.title = (name == "Tiara" ? "A tiara" : name + " tiara") + " on Lumitrove";
  h.description = counted(l.likes, "like", "likes") + ", " + counted(l.downloads, "download", "downloads") + ". " +
                  what + ", made in Lumitrove. Open it and make it your own.";
  h.path = designPath(l.infoNo);
  // Built from h.path, so the path has to be set first.
  h.image = h.path + ".png";
  h.imageAlt = what;
  open(w, origin_, h);
  w.raw(
      "<main id=\"main\"><a class=\"back\" href=\"/gallery\">\u2039 Back to the gallery</a>"
      "<div class=\"design\"><figure class=\"stage\">");
  // Not lazy: this is the main picture of the page and is wanted straight away.
  picture(w, l.infoNo, what, false);
  w.raw("</figure><section class=\"info\"><h1>").text(name == "Tiara" ? "A tiara" : name + " tiara");
  // The number is grouped for reading only, as in "1,234"; the links use the plain number from
  // designPath.
  w.raw("</h1><p class=\"sub\">Design no. ").text(grouped(l.infoNo)).raw(" \u00b7 ");
  w.text(l.design.jewels.empty() ? "no jewels"
                                 : counted(static_cast<int64_t>(l.design.jewels.size()), "jewel", "jewels"));
  w.raw("</p><p>");
  counts(w, l.likes, l.downloads);
  w.raw("</p>");
  // A source that is no longer listed is named, not linked: its page would be a 404.
  if (lineage.source) {
    // A source of 0 means that the design is not a remix, and the line is then left out.
    w.raw("<p class=\"lineage\">Remix of ");
    // The opening and the closing tag of the link are written under the same flag, so both tests
    // must change together or the markup is left unbalanced.
    if (lineage.sourceListed) w.raw("<a href=\"").text(designPath(lineage.source)).raw("\">");
    w.raw("#").number(lineage.source);
    if (lineage.sourceListed) w.raw("</a>");
    else w.raw(" (no longer in the gallery)");
    w.raw("</p>");
  }
  // Each remix given is linked, with no check here that it is listed and no cap on how many are
  // shown; both rest with whoever fills the lineage.
  if (!lineage.remixes.empty()) {
    w.raw("<p class=\"lineage\">Remixes: ");
    for (size_t i = 0; i < lineage.remixes.size(); ++i) {
      if (i) w.raw(", ");
      w.raw("<a href=\"").text(designPath(lineage.remixes[i])).raw("\">#").number(lineage.remixes[i]).raw("</a>");
    }
    w.raw("</p>");
  }
  // The base's colour layers, as the app's colour buttons show them.
  const int layers = std::clamp(l.design.baseColorType, 1, 3);
  // The clamp just before keeps the layer index within 0 to 2 whatever the stored value is: a 0
  // still shows one swatch, and a 7 shows three.
  w.raw("<ul class=\"swatches\" aria-label=\"Base colours\">");
  for (int layer = 0; layer < layers; ++layer) {
    // Just enough for "#", six hex digits and the terminating zero. Two digits per channel are
    // certain because each value is held to 0 to 255 below.
    char hex[8];
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
      // Stored channels run from 0 to 100000. Clamping keeps a value outside that range from
      // giving more than two hex digits or a negative number.
      const int64_t v = std::clamp<int64_t>(l.design.baseColor(size_t(layer), size_t(c)), 0, 100000);
      // Scales to 0 to 255, with half the divisor added so that the division rounds to nearest.
      // For 50000 this is (12750000 + 50000) / 100000 = 128, or 80 in hex; 100000 gives exactly
      // 255.
      rgb[c] = static_cast<int>((v * 255 + 50000) / 100000);
    }
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    // The colour is also given in words, as a tooltip and as hidden text, because a coloured dot
    // alone says nothing to a screen reader.
    const std::string name = "Colour " + std::to_string(layer + 1) + ": " + hex;
    w.raw("<li style=\"background:").text(hex).raw("\" title=\"").text(name).raw("\"><span class=\"sr\">");
    w.text(name).raw("</span></li>");
  }
  w.raw("</ul><a class=\"cta\" href=\"/?d=").number(l.infoNo);
  w.raw(
      "\">Open in Lumitrove</a><p class=\"hint\">Opens the designer in your browser and asks before this design "
      "replaces your own.</p></section></div></main>");
  close(w);
  return out;
}

// Returns only the page; the 404 status has to be set by the caller. The address asked for is not
// known here, so the canonical link names the gallery, and with no image set the small card is
// used.
std::string GalleryPages::notFound() const {
  std::string out;
  HtmlWriter w(out);
  Head h;
  h.title = "Not in the gallery \u00b7 Lumitrove";
  h.description = "This page is not in the Lumitrove gallery.";
  h.path = "/gallery";
  open(w, origin_, h);
  w.raw(
      "<main id=\"main\"><h1>Not in the gallery</h1><p class=\"empty\">This design or page is not in the gallery "
      "(any more). <a href=\"/gallery\">See the newest designs</a>.</p></main>");
  close(w);
  return out;
}
