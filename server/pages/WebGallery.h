#pragma once
// GET /gallery and GET /d/<id>: the gallery's web pages (GalleryPages) over HTTP, served from
// the listing's page cache. Each page is rendered once per listing version and kept with its
// gzip form in the ListingCache (gallery pages by sort and page, design pages by number), so a
// like, download, upload, hide, restore or delete, here or by another server or an operator,
// makes the next request render it again, and a hit costs what a cached listing costs: nothing
// of the database while the version is known without a read (versionNow), else one read of it.
//
// Queries are parsed strictly: "sort" (new, popular, downloads, trending) and "page" (a decimal
// from 1 without leading zeros) at most once each, anything else in them answers 404, and so
// does a page past the last one (page 1 of an empty gallery is a page saying so). Other query
// keys are ignored, so the tags link sharers add (utm_source=...) keep a link working. Hidden,
// deleted or unknown designs answer 404.
//
// Replies carry a strong ETag made of the page's listing version and the CRC-32 of its bytes
// (with "-gz" for the gzip form, a representation of its own), answer 304 to a matching
// If-None-Match, and are cacheable for a short while: gallery pages for kGalleryMaxAge seconds,
// design pages, whose counts alone change, for kDesignMaxAge.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/PartsCatalogue.h"
#include "server/http/HttpServer.h"
#include "server/listing/ListingCache.h"
#include "server/pages/GalleryPages.h"
#include "server/store/Store.h"

class WebGallery {
 public:
  static constexpr int kGalleryMaxAge = 30;
  static constexpr int kDesignMaxAge = 300;

  // The listing version when it is known without a read of the store; nullopt: read it.
  using VersionNow = std::function<std::optional<int64_t>()>;
  WebGallery(Store& store, ListingCache& cache, const PartsCatalogue& catalogue, int64_t maxPage,
             VersionNow versionNow = {});

  // The absolute origin for the pages' tags ("https://gallery.example"); set before serving.
  void setOrigin(std::string origin);
  const std::string& origin() const;

  // GET /gallery
  HttpReply gallery(const HttpRequest& req);
  // gallery()'s answer when the cache alone gives it, with the version known without a read,
  // so that it may be given on an I/O thread; nullopt when only gallery() can answer.
  std::optional<HttpReply> galleryFromMemory(const HttpRequest& req) const;
  // GET /d/<infoNo>
  HttpReply design(const HttpRequest& req, int64_t infoNo);
  // design()'s answer from the cache alone, as galleryFromMemory().
  std::optional<HttpReply> designFromMemory(const HttpRequest& req, int64_t infoNo) const;
  // The page for an unknown path under the gallery's own.
  HttpReply notFound() const;

  // "http://ADDRESS:PORT" for a listen address and the port bound: what the pages link to when
  // no public origin is set. An unspecified address (0.0.0.0, ::) becomes loopback.
  static std::string originFor(const std::string& listen, int port);

 private:
  HttpReply serve(const HttpRequest& req, const std::shared_ptr<const ListingCache::Entry>& page, int maxAge) const;
  // Whether `entry` is of the listing version now, known without a read.
  bool currentWithoutRead(const std::shared_ptr<const ListingCache::Entry>& entry) const;
  Result<std::shared_ptr<const ListingCache::Entry>> encode(std::string html, int64_t version) const;

  Store& store_;
  ListingCache& cache_;
  const PartsCatalogue& catalogue_;
  const int64_t maxPage_;
  const VersionNow versionNow_;
  std::unique_ptr<GalleryPages> pages_;
};
