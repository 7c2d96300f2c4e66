#pragma once
// Draws a design straight into pixels, as the app draws it: each part's kept raster (ArtRasters)
// multiplied by its colour, channel by channel in sRGB bytes, and composed with cairo, the base
// layers in place, each jewel scaled from its power-of-two raster, turned and moved with
// bilinear filtering, in the design's order. The frame is fitted into width x height
// (FrameFit), on a solid ground or a transparent one; what lies outside it is cut off. It shows
// what DesignSvg's document shows, without rendering any vector art per picture. Safe to call
// from several threads at once.
#include <optional>
#include <string>

#include "platform/core/Result.h"
#include "server/picture/ArtRasters.h"
#include "server/picture/Drawing.h"
#include "server/picture/SvgRaster.h"

class DesignRaster {
 public:
  // Width and height are bounded to 1..SvgRaster::kMaxSide by the caller's contract.
  enum class Format { kPng, kWebp };
  static Result<std::string> png(const Drawing& drawing, ArtRasters& rasters, int width, int height,
                                 std::optional<SvgRaster::Ground> ground) {
    return encoded(Format::kPng, drawing, rasters, width, height, ground);
  }
  // The same picture as PNG or as lossy WebP (its alpha kept exactly): a fraction of the PNG's
  // bytes, for the web pages.
  static Result<std::string> encoded(Format format, const Drawing& drawing, ArtRasters& rasters, int width, int height,
                                     std::optional<SvgRaster::Ground> ground);
};
