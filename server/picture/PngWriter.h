#pragma once
// A cairo image surface (ARGB32, premultiplied) as PNG bytes, written for speed: the fastest
// zlib level and one cheap row filter, which on these pictures (flat grounds, smooth art)
// cost a few per cent in size against the default and a fraction of the time. A surface whose
// every pixel is opaque is written without an alpha channel.
#include <cairo.h>

#include <string>

#include "platform/core/Result.h"

class PngWriter {
 public:
  static Result<std::string> encode(cairo_surface_t* surface);
};
