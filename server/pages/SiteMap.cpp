/*
 * Answers crawlers with text and XML built anew for each request. The index and the design pieces
 * first read the highest design number from the store and answer 503 when that fails; robots.txt
 * and the list of gallery pages need only the gallery's origin. The index and designs() cut the
 * numbers into pieces by the same arithmetic, so the two must change together. The routes capture
 * this object, which must therefore outlive their use by the server.
 */
#include "server/pages/SiteMap.h"

#include "server/protocol/DesignPath.h"

namespace {
constexpr const char* kXml = "application/xml; charset=utf-8";
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* kNamespace = " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";

// The 404 and 503 replies are built without this helper, so they do not carry the max-age given to
// a finished document.
HttpReply xmlReply(std::string body) {
  HttpReply r = HttpReply::text(200, std::move(body), kXml);
  r.headers.emplace_back("Cache-Control", "public, max-age=" + std::to_string(SiteMap::kMaxAge));
  return r;
}
// The origin is checked when it is set (a host and a port, no path), and the paths are ours:
// only "&" needs escaping in XML.
void location(std::string& out, const char* element, const std::string& origin, const std::string& path) {
  out += "<";
  out += element;
  out += "><loc>";
  out += origin;
  for (char c : path) {
    if (c == '&') out += "&amp;";
    else out += c;
  }
  out += "</loc></";
  out += element;
  out += ">\n";
}
}  // namespace

SiteMap::SiteMap(Store& store, const WebGallery& web) : store_(store), web_(web) {}

void SiteMap::serve(HttpServer& http) {
  http.route("GET", "/robots.txt", [this](const HttpRequest&) { return robots(); });
  http.route("GET", "/sitemap.xml", [this](const HttpRequest&) { return index(); });
  http.route("GET", "/sitemap-pages.xml", [this](const HttpRequest&) { return pages(); });
  // The piece number is part of the path, hence a prefix route; a path that does not parse between
  // the prefix and ".xml" is a 404.
  http.routePrefix("GET", "/sitemap-designs-", [this](const HttpRequest& req) {
    if (auto piece = DesignPath::parse(req.path, "/sitemap-designs-", ".xml")) return designs(*piece);
    return HttpReply::text(404, "", "text/plain; charset=utf-8");
  });
}

HttpReply SiteMap::robots() const {
  HttpReply r = HttpReply::text(200,
                                "User-agent: *\n"
                                "Disallow: /tiara/\n"
                                "Allow: /\n"
                                "\n"
                                "Sitemap: " +
                                    web_.origin() + "/sitemap.xml\n",
                                "text/plain; charset=utf-8");
  r.headers.emplace_back("Cache-Control", "public, max-age=" + std::to_string(kMaxAge));
  return r;
}

HttpReply SiteMap::index() {
  auto highest = store_.highestNumber();
  if (!highest) return HttpReply::text(503, "", "text/plain; charset=utf-8");
  std::string out = kHead;
  out += "<sitemapindex";
  out += kNamespace;
  location(out, "sitemap", web_.origin(), "/sitemap-pages.xml");
  // The test asks whether the piece's first number exists: a highest number of 50000 gives one
  // piece, 50001 gives two, and 0 gives none.
  for (int64_t piece = 1; (piece - 1) * kPerPiece < highest.value(); ++piece)
    location(out, "sitemap", web_.origin(), "/sitemap-designs-" + std::to_string(piece) + ".xml");
  out += "</sitemapindex>\n";
  return xmlReply(std::move(out));
}

HttpReply SiteMap::pages() const {
  std::string out = kHead;
  out += "<urlset";
  out += kNamespace;
  for (const char* path :
       {"/", "/gallery", "/gallery?sort=popular", "/gallery?sort=downloads", "/gallery?sort=trending"})
    location(out, "url", web_.origin(), path);
  out += "</urlset>\n";
  return xmlReply(std::move(out));
}

HttpReply SiteMap::designs(int64_t piece) {
  auto highest = store_.highestNumber();
  if (!highest) return HttpReply::text(503, "", "text/plain; charset=utf-8");
  // The same bound as the index's loop, so a piece the index lists is not refused here.
  if ((piece - 1) * kPerPiece >= highest.value()) return HttpReply::text(404, "", "text/plain; charset=utf-8");
  // Both ends belong to the piece: piece 2 asks for 50001 to 100000. A range with no listed design
  // still gives a 200 with an empty urlset.
  auto numbers = store_.listedNumbers((piece - 1) * kPerPiece + 1, piece * kPerPiece);
  if (!numbers) return HttpReply::text(503, "", "text/plain; charset=utf-8");
  std::string out = kHead;
  out.reserve(numbers.value().size() * 64);
  out += "<urlset";
  out += kNamespace;
  for (int64_t n : numbers.value()) location(out, "url", web_.origin(), "/d/" + std::to_string(n));
  out += "</urlset>\n";
  return xmlReply(std::move(out));
}
