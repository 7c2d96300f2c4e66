#pragma once
// Decodes a PNG or JPEG file into an RGBA32 surface whose longer side is at most
// PictureLimits::maxSide pixels. The size is read from the file's header before any pixel is
// decoded, so a picture with more than maxSourcePixels is refused without being read, and a
// large one is shrunk row by row while it is decoded: memory stays near the size of the
// result, whatever the file says. A JPEG is shrunk by the decoder's own 1/2, 1/4, 1/8 steps
// first, and its working memory is capped.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

struct PictureLimits {
  int maxSide = 4096;
  int64_t maxSourcePixels = int64_t(1) << 28;  // 16384 x 16384
  // An interlaced PNG must be held whole before it can be shrunk; above this it is refused.
  int64_t maxInterlacedPixels = int64_t(4096) * 4096;
};

enum class PictureFault {
  None,
  NotAPicture,  // empty, or neither PNG nor JPEG (a GIF, a text file)
  Damaged,      // a PNG or JPEG that cannot be decoded to the end
  TooLarge,     // the header names more pixels than the limits allow
};

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct DecodedPicture {
  SurfacePtr surface;   // RGBA32; null on failure
  int sourceWidth = 0;  // the size the file's header names, before any shrinking
  int sourceHeight = 0;
  PictureFault fault = PictureFault::None;
  std::string detail;  // for the log: what was wrong, naming the file
  explicit operator bool() const { return surface != nullptr; }
};

DecodedPicture decodePicture(const std::string& path, const PictureLimits& limits = {});

// The size a picture of w x h gets under maxSide: the same shape, the longer side at most
// maxSide, never less than one pixel.
void shrunkSize(int w, int h, int maxSide, int& outW, int& outH);
