#pragma once
// Draws an SVG document into a PNG with librsvg and cairo: the document's own frame fitted into
// width x height (kept in proportion, centred), on a solid ground or a transparent one, with
// whatever lies outside the frame cut off. The document must be self-contained: nothing it
// names is fetched or read. Safe to call from several threads at once.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Result.h"

class SvgRaster {
 public:
  struct Ground {
    uint8_t r = 0, g = 0, b = 0;
  };
  // Width and height are bounded to 1..kMaxSide by the caller's contract.
  static constexpr int kMaxSide = 4096;
  static Result<std::string> png(const std::string& svg, int width, int height, std::optional<Ground> ground);
};
