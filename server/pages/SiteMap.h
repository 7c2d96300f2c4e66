#pragma once
// What search engines read: GET /robots.txt (crawl everything but the app's scripts, and where
// the sitemap is) and the sitemap, as an index (/sitemap.xml) of pieces of at most kPerPiece
// addresses each: /sitemap-pages.xml holds the gallery's own pages (the app's page and the
// gallery's first page in each sort order), /sitemap-designs-K.xml the pages of the listed
// designs numbered from (K - 1) * kPerPiece + 1 to K * kPerPiece. Design numbers only grow, so
// a design keeps its piece; the index lists a piece for every range up to the highest number
// stored. Each reply is made from the store when asked, so a design is in the sitemap once
// posted and leaves it once hidden or deleted (the replies may be cached for kMaxAge seconds).
// Addresses are absolute, under the origin the gallery's pages link to (WebGallery::origin).
#include <cstdint>
#include <string>

#include "server/http/HttpServer.h"
#include "server/pages/WebGallery.h"
#include "server/store/Store.h"

class SiteMap {
 public:
  static constexpr int64_t kPerPiece = 50000;
  static constexpr int kMaxAge = 300;

  SiteMap(Store& store, const WebGallery& web);

  // Adds the routes above to `http`, on handler threads (they read the store).
  void serve(HttpServer& http);

  HttpReply robots() const;
  HttpReply index();
  HttpReply pages() const;
  // Piece `piece` (from 1) of the designs; 404 past the highest number stored.
  HttpReply designs(int64_t piece);

 private:
  Store& store_;
  const WebGallery& web_;
};
