#pragma once
// A cairo image surface (ARGB32, premultiplied) as PNG bytes, written for speed: every row
// with the Sub filter and the whole image compressed at libdeflate's fastest level in one
// call, which on these pictures (flat grounds, smooth art) is several times faster than
// libpng over zlib for a few per cent more bytes. A surface whose every pixel is opaque is
// written without an alpha channel.
#include <cairo.h>

#include <string>

#include "platform/core/Result.h"

class PngWriter {
 public:
  static Result<std::string> encode(cairo_surface_t* surface);
  // The surface as lossy WebP (libwebp, quality 80), its alpha channel lossless: for pictures
  // shown on web pages, where bytes on the wire count more than exact pixels.
  static Result<std::string> webp(cairo_surface_t* surface);
};
