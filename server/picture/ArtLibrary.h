#pragma once
// The art of every catalogue part, read once from the server's own assets folder (the folder of
// the parts catalogue: tiara/base/<id>_<layer>.svg, tiara/jewel/<id>.svg), the same files the
// app draws. Each picture is kept as an SVG fragment ready to be placed in a drawing's <defs>:
// its ids are prefixed with the part's own name so that many pictures can share one document,
// and its viewBox is stretched over the rectangle the app stretches it over, and cut to it. Nothing named
// by a request is ever read: only the catalogue's ids pick files, and only at load.
#include <map>
#include <string>
#include <utility>

#include "platform/core/PartsCatalogue.h"
#include "platform/core/Result.h"

class ArtLibrary {
 public:
  struct Art {
    std::string id;        // the element id to reference, e.g. "b10001_2" or "j100000"
    std::string fragment;  // <svg id="...">...</svg>, filling the part's rectangle (0,0)-(w,h)
  };

  // Every base layer (1 to its colour type) and every jewel of the catalogue must have its art.
  static Result<ArtLibrary> load(const std::string& folder, const PartsCatalogue& catalogue);
  // The folder the server's art lives in: that of the catalogue file.
  static std::string folderOf(const std::string& cataloguePath);

  const Art* base(int id, int layer) const;
  const Art* jewel(int id) const;
  const std::map<std::pair<int, int>, Art>& bases() const { return bases_; }  // by (id, layer)
  const std::map<int, Art>& jewels() const { return jewels_; }
  // Changes whenever any picture does, so that what was drawn from older art is not reused.
  const std::string& digest() const { return digest_; }

  // One SVG file as a fragment with the given id, its ids prefixed, scaled to w x h.
  static Result<Art> fragment(const std::string& svgText, const std::string& id, float w, float h);

 private:
  std::map<std::pair<int, int>, Art> bases_;  // (id, layer)
  std::map<int, Art> jewels_;
  std::string digest_;
};
