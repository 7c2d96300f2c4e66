// svg_preview: rasterise one or more SVG layers with SDL2_image, tint each by
// multiplying its RGB with a colour, composite them in order and save a PNG.
//
// usage: svg_preview OUT.png WIDTH HEIGHT [--bg RRGGBB[AA]] FILE.svg[:RRGGBB[AA]] ...
//   Layers are drawn bottom first. A layer without a colour is drawn untinted.
//   The optional background fills the canvas before the layers (default transparent).
#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The default is opaque white, which as a tint multiplies by one and so leaves a layer's colours
// and alpha unchanged.
struct Rgba {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Reads six or eight hex digits after an optional '#'. All checks come before the first write, so
// a false return leaves out as it was; main relies on this to keep the default tint.
bool parseColour(const std::string& s, Rgba& out) {
  std::string h = s;
  if (!h.empty() && h[0] == '#') h.erase(0, 1);
  if (h.size() != 6 && h.size() != 8) return false;
  for (char c : h)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(std::strtoul(h.substr(i, 2).c_str(), nullptr, 16)); };
  out.r = byte(0);
  out.g = byte(2);
  out.b = byte(4);
  // Six digits mean opaque: "ff8000" gives 255, 128, 0 with alpha 255.
  out.a = h.size() == 8 ? byte(6) : 255;
  return true;
}

// Blends src (straight alpha, tinted) over dst (straight alpha).
void blendOver(SDL_Surface* dst, SDL_Surface* src, const Rgba& tint, int ox, int oy) {
  // Pixels that the offset puts outside dst are skipped, so src may be larger than dst or partly
  // off it. Both surfaces must hold four bytes per pixel, with alpha in the fourth.
  for (int y = 0; y < src->h; ++y) {
    int dy = y + oy;
    if (dy < 0 || dy >= dst->h) continue;
    auto* sp = static_cast<uint8_t*>(src->pixels) + y * src->pitch;
    auto* dp = static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch;
    for (int x = 0; x < src->w; ++x) {
      int dx = x + ox;
      if (dx < 0 || dx >= dst->w) continue;
      uint8_t* s = sp + x * 4;
      uint8_t* d = dp + dx * 4;
      float sa = s[3] / 255.0f * tint.a / 255.0f;
      // Besides saving work, this keeps oa above zero, since mix divides by it.
      if (sa <= 0.0f) continue;
      float sr = s[0] * tint.r / 255.0f, sg = s[1] * tint.g / 255.0f, sb = s[2] * tint.b / 255.0f;
      float da = d[3] / 255.0f;
      float oa = sa + da * (1.0f - sa);
      // Weighs each colour by its alpha, then divides by the combined alpha to return to straight
      // alpha. Source 200 at alpha 128 over an opaque 100 gives about 150.2, stored as 150; over a
      // fully transparent pixel the source colour stays as it is.
      auto mix = [&](float sc, float dc) {
        float v = (sc * sa + dc * da * (1.0f - sa)) / oa;
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5f);
      };
      d[0] = mix(sr, d[0]);
      d[1] = mix(sg, d[1]);
      d[2] = mix(sb, d[2]);
      d[3] = static_cast<uint8_t>(oa * 255.0f + 0.5f);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s OUT.png WIDTH HEIGHT [--bg RRGGBB[AA]] FILE.svg[:RRGGBB[AA]] ...\n", argv[0]);
    return 2;
  }
  const char* outPath = argv[1];
  int width = std::atoi(argv[2]);
  int height = std::atoi(argv[3]);
  // atoi returns 0 for text that is no number, so that ends here too.
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "bad size\n");
    return 2;
  }
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!canvas) {
    std::fprintf(stderr, "surface: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(canvas, nullptr, 0);
  int rc = 0;
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--bg" && i + 1 < argc) {
      Rgba bg;
      if (!parseColour(argv[++i], bg)) {
        std::fprintf(stderr, "bad colour %s\n", argv[i]);
        return 2;
      }
      // The fill replaces pixels instead of blending, so a --bg placed after a layer wipes that
      // layer.
      SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, bg.r, bg.g, bg.b, bg.a));
      continue;
    }
    std::string file = arg;
    Rgba tint;
    auto colon = arg.rfind(':');
    // A suffix that is no colour stays part of the file name, so a path containing a colon still
    // opens.
    if (colon != std::string::npos && colon + 1 < arg.size() && parseColour(arg.substr(colon + 1), tint))
      file = arg.substr(0, colon);
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) {
      std::fprintf(stderr, "open %s: %s\n", file.c_str(), SDL_GetError());
      // A layer that fails is left out and the rest are still drawn and saved; only the exit code
      // tells.
      rc = 1;
      continue;
    }
    SDL_Surface* img = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (!img) {
      std::fprintf(stderr, "load %s: %s\n", file.c_str(), IMG_GetError());
      rc = 1;
      continue;
    }
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(img);
    if (!conv) {
      rc = 1;
      continue;
    }
    SDL_LockSurface(conv);
    // Centres the layer: one of 100 x 50 on a 100 x 100 canvas starts at row 25.
    blendOver(canvas, conv, tint, (width - conv->w) / 2, (height - conv->h) / 2);
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
  }
  if (IMG_SavePNG(canvas, outPath) != 0) {
    std::fprintf(stderr, "save %s: %s\n", outPath, IMG_GetError());
    rc = 1;
  }
  SDL_FreeSurface(canvas);
  SDL_Quit();
  return rc;
}
