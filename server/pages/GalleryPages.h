#pragma once
// The gallery as plain web pages: the HTML of a gallery page (one sort order, 24 designs a
// page, each with its drawing and its like and download counts) and of a design's own page
// (the large drawing, the counts and "Open in Lumitrove"), with Open Graph and Twitter card
// tags that point at the design's 1200x630 picture. The pages need no script: sorting and
// paging are plain links, and every link can be reached with the keyboard. Every value (the
// origin, catalogue names, numbers) is escaped by HtmlWriter.
//
// URLs: /gallery[?sort=new|popular|downloads|trending][&page=N] (the sort orders are the app's
// four, named as its buttons are; page 1 and "new" are left out of a canonical URL), /d/N for
// a design, its drawing at /d/N.svg and its preview picture at /d/N.png, and the browser app
// opening a design at /?d=N.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/PartsCatalogue.h"
#include "server/store/Store.h"

class GalleryPages {
 public:
  static constexpr int kPerPage = 24;
  static constexpr int kPreviewWidth = 1200, kPreviewHeight = 630;

  // `origin` is the absolute origin the links in the tags start with ("https://host"), without
  // a trailing slash. The catalogue names the bases.
  GalleryPages(std::string origin, const PartsCatalogue& catalogue);

  // Page `pageNo` (from 1) of `sort`, holding `page.designs`; `page.total` gives the page count.
  std::string gallery(const Store::Page& page, Store::Sort sort, int64_t pageNo) const;
  // With where it came from and the remixes made of it (at most kRemixesShown).
  std::string design(const Store::Listed& design, const Store::Lineage& lineage = {}) const;
  static constexpr int kRemixesShown = 24;
  // The answer to an unknown page or design: a link back to the gallery.
  std::string notFound() const;

  // The sort order's name in URLs ("popular"), and its label ("Popular").
  static std::string_view slug(Store::Sort sort);
  static std::string_view label(Store::Sort sort);
  static std::optional<Store::Sort> sortNamed(std::string_view slug);
  // The canonical path of a gallery page: "/gallery", "/gallery?sort=popular&page=2".
  static std::string galleryPath(Store::Sort sort, int64_t pageNo);
  static int64_t pageCount(int64_t total) { return (total + kPerPage - 1) / kPerPage; }

  const std::string& origin() const { return origin_; }

 private:
  std::string baseName(int32_t baseId) const;
  // What the picture shows, for its alt text: "Heart princess tiara with 14 jewels".
  std::string describe(const Design& d) const;

  std::string origin_;
  const PartsCatalogue& catalogue_;
};
