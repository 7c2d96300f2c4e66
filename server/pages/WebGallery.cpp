/*
 * Turns a request into a cached or newly rendered page. gallery() and design() try the cheapest
 * answer first: a cache entry whose version is known to be current, then the same entry checked
 * against a version read from the store, and only then a query and a render, whose result is put
 * in the cache. The FromMemory variants stop after the first step and return nullopt, leaving the
 * rest to the full methods. Pages found or rendered leave through serve(), which picks the
 * encoding, the tag and 200 or 304.
 */
#include "server/pages/WebGallery.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "server/base/Gzip.h"
#include "server/http/EntityTag.h"
#include "server/protocol/DesignPath.h"

namespace {
// The pages load their pictures from this origin only and run no script at all. connect-src
// lets the browser's own tools fetch from the origin on the page's behalf (Lighthouse reads
// robots.txt so); with no script allowed, the page itself can connect nowhere.
constexpr const char* kPolicy =
    "default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'; connect-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

// The defaults are what a bare /gallery shows: the newest designs, page 1.
struct GalleryQuery {
  Store::Sort sort = Store::Sort::kNewest;
  int64_t page = 1;
};
// nullopt when "sort" or "page" is malformed or given twice.
std::optional<GalleryQuery> parseQuery(std::string_view query, int64_t maxPage) {
  GalleryQuery q;
  bool haveSort = false, havePage = false;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    // The last item leaves the query empty, which ends the loop. For "sort=popular&page=2" the
    // first pass takes "sort=popular" and leaves "page=2".
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const size_t eq = item.find('=');
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
    if (key == "sort") {
      auto sort = GalleryPages::sortNamed(value);
      if (haveSort || !sort) return std::nullopt;
      q.sort = *sort;
      haveSort = true;
    } else if (key == "page") {
      auto page = DesignPath::parse(value, "", "");  // a number as the pages' own links write it
      // The bound on the page also bounds the offset that gallery() computes from it.
      if (havePage || !page || *page > maxPage) return std::nullopt;
      q.page = *page;
      havePage = true;
    }
  }
  return q;
}

// Version 12 with CRC 0xab gives "12-000000ab", or "12-000000ab-gz" for gzip, quotes included. The
// buffer holds eight hex digits and the terminating zero.
std::string etagOf(const ListingCache::Entry& e, bool gzip) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", e.crc);
  return "\"" + std::to_string(e.version) + "-" + crc + (gzip ? "-gz\"" : "\"");
}

// Vary is needed because the same address has a plain and a gzip body: a shared cache must not
// hand the gzip one to a client that did not accept it.
void pageHeaders(HttpReply& r, const std::string& cacheControl) {
  r.headers.emplace_back("Cache-Control", cacheControl);
  r.headers.emplace_back("Vary", "Accept-Encoding");
  r.headers.emplace_back("Content-Security-Policy", kPolicy);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Referrer-Policy", "strict-origin-when-cross-origin");
}

constexpr const char* kHtml = "text/html; charset=utf-8";

// The store could not be read: nothing is cached, and the client may try again.
HttpReply unavailable() {
  HttpReply r = HttpReply::text(503, "the gallery is not available right now\n", "text/plain; charset=utf-8");
  r.headers.emplace_back("Retry-After", "5");
  return r;
}
}  // namespace

WebGallery::WebGallery(Store& store, ListingCache& cache, const PartsCatalogue& catalogue, int64_t maxPage,
                       VersionNow versionNow)
    : store_(store),
      cache_(cache),
      catalogue_(catalogue),
      maxPage_(maxPage),
      versionNow_(std::move(versionNow)),
      pages_(std::make_unique<GalleryPages>("http://127.0.0.1", catalogue)) {}

void WebGallery::setOrigin(std::string origin) {
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  pages_ = std::make_unique<GalleryPages>(std::move(origin), catalogue_);
}
const std::string& WebGallery::origin() const { return pages_->origin(); }

std::string WebGallery::originFor(const std::string& listen, int port) {
  std::string host = listen.substr(0, listen.rfind(':'));
  if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
  if (host == "[::]" || host == "::") host = "[::1]";
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(port);
}

Result<std::shared_ptr<const ListingCache::Entry>> WebGallery::encode(std::string html, int64_t version) const {
  return std::shared_ptr<const ListingCache::Entry>(std::make_shared<ListingCache::Entry>(version, std::move(html)));
}

HttpReply WebGallery::serve(const HttpRequest& req, const std::shared_ptr<const ListingCache::Entry>& page,
                            int maxAge) const {
  // A null segment, whether the client refuses gzip or the entry has none, selects the plain
  // bytes. This comes before the tag, which differs between the two forms.
  const Gzip::Segment* zipped = Gzip::accepted(req.header("Accept-Encoding")) ? page->gzip() : nullptr;
  const bool gzip = zipped != nullptr;
  const std::string etag = etagOf(*page, gzip);
  HttpReply r;
  r.contentType = kHtml;
  pageHeaders(r, "public, max-age=" + std::to_string(maxAge));
  r.headers.emplace_back("ETag", etag);
  // The headers are already in place, so a 304 carries the same tag and cache time as the 200 it
  // stands for.
  if (EntityTag::matches(req.header("If-None-Match"), etag)) {
    r.status = 304;
    return r;
  }
  // The shared bytes go out as they are kept; a gzip body is the kept segment framed.
  if (gzip) {
    Gzip::Frame f = Gzip::frame("", *zipped, "");
    r.before = std::move(f.before);
    // This shared_ptr points at the bytes but shares ownership of the whole entry, so they stay
    // valid while the reply is sent even if the cache drops the entry meanwhile.
    r.body = std::shared_ptr<const std::string>(page, &zipped->deflated);
    r.after = std::move(f.after);
    r.contentEncoding = "gzip";
  } else {
    r.body = std::shared_ptr<const std::string>(page, &page->bytes);
  }
  return r;
}

HttpReply WebGallery::notFound() const {
  HttpReply r = HttpReply::text(404, pages_->notFound(), kHtml);
  pageHeaders(r, "no-cache");
  return r;
}

// False also covers a missing entry and an unknown version, so it means "go on and check", not
// "out of date".
bool WebGallery::currentWithoutRead(const std::shared_ptr<const ListingCache::Entry>& entry) const {
  if (!entry || !versionNow_) return false;
  const auto v = versionNow_();
  return v && *v == entry->version;
}

std::optional<HttpReply> WebGallery::galleryFromMemory(const HttpRequest& req) const {
  auto q = parseQuery(req.query, maxPage_);
  // A malformed query is left to gallery(), which answers it with the 404 page.
  if (!q) return std::nullopt;
  auto entry = cache_.find({q->sort, q->page, GalleryPages::kPerPage, ListingCache::Form::kWebPage});
  if (!currentWithoutRead(entry)) return std::nullopt;
  return serve(req, entry, kGalleryMaxAge);
}

std::optional<HttpReply> WebGallery::designFromMemory(const HttpRequest& req, int64_t infoNo) const {
  auto entry = cache_.findDesign(infoNo);
  if (!currentWithoutRead(entry)) return std::nullopt;
  return serve(req, entry, kDesignMaxAge);
}

HttpReply WebGallery::gallery(const HttpRequest& req) {
  auto q = parseQuery(req.query, maxPage_);
  if (!q) return notFound();
  // galleryFromMemory() must build the same key, or it would miss the pages kept here.
  const ListingCache::Key key{q->sort, q->page, GalleryPages::kPerPage, ListingCache::Form::kWebPage};
  auto entry = cache_.find(key);
  if (currentWithoutRead(entry)) return serve(req, entry, kGalleryMaxAge);
  auto state = store_.viewerState(0, {});
  if (!state) return unavailable();
  if (entry && entry->version == state->version) return serve(req, entry, kGalleryMaxAge);

  // Pages count from 1 and offsets from 0, so page 1 starts at 0 and page 2 at kPerPage.
  const int64_t offset = (q->page - 1) * GalleryPages::kPerPage;
  auto page =
      store_.listFrom(q->sort, offset, GalleryPages::kPerPage, 0, cache_.resumeFor(q->sort, offset, state->version), 0);
  if (!page) return unavailable();
  if (q->page > 1 && page->designs.empty()) return notFound();
  // Notes the offset just past this page together with its last design's key. After a full page
  // that is the offset at which the next page asks resumeFor() for a starting point.
  if (!page->designs.empty())
    cache_.notePlace(q->sort, offset + static_cast<int64_t>(page->designs.size()), page->designs.back().key,
                     page->version);
  // The page is labelled with the version its own list was read at, not the one in state, since
  // the listing may have changed between the two reads.
  auto encoded = encode(pages_->gallery(page.value(), q->sort, q->page), page->version);
  if (!encoded) return HttpReply::text(500, "", kHtml);
  cache_.put(key, encoded.value());
  return serve(req, encoded.value(), kGalleryMaxAge);
}

HttpReply WebGallery::design(const HttpRequest& req, int64_t infoNo) {
  auto entry = cache_.findDesign(infoNo);
  if (currentWithoutRead(entry)) return serve(req, entry, kDesignMaxAge);
  auto state = store_.viewerState(0, {});
  if (!state) return unavailable();
  if (entry && entry->version == state->version) return serve(req, entry, kDesignMaxAge);
  auto found = store_.findListed(infoNo);
  if (!found) return unavailable();
  if (!found.value()) return notFound();
  auto lineage = store_.lineage(infoNo, GalleryPages::kRemixesShown);
  if (!lineage) return unavailable();
  // The version is the one read with the design. Lineage is read afterwards and can only be as new
  // or newer, so a change in between leads to another render, not to an old page passing as
  // current.
  auto encoded = encode(pages_->design(found.value()->entry, lineage.value()), found.value()->version);
  if (!encoded) return HttpReply::text(500, "", kHtml);
  cache_.putDesign(infoNo, encoded.value());
  return serve(req, encoded.value(), kDesignMaxAge);
}
