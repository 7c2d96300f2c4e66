#include "server/picture/DesignRaster.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/core/TiaraFrame.h"
#include "server/picture/FrameFit.h"
#include "server/picture/PngWriter.h"

namespace {

// The app hands the colour to the GPU as bytes, clamped: multiply by the same steps.
uint32_t channel(float v) {
  return uint32_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
}

// x * y / 255, rounded, for bytes.
inline uint32_t mul255(uint32_t x, uint32_t y) {
  const uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Premultiplied ARGB32 pixels, written in place.
struct Canvas {
  uint32_t* pixels;
  int stride;          // in pixels
  int x0, y0, x1, y1;  // the pixels that may be drawn: the frame's, rounded out; x1, y1 past the end
  uint32_t* row(int y) const { return pixels + ptrdiff_t(y) * stride; }
};

struct Tint {
  uint32_t r, g, b;
  bool white() const { return r == 255 && g == 255 && b == 255; }
};

// `src` (premultiplied) tinted and drawn under `dst`: the picture is drawn from the top down,
// so a pixel already covered costs nothing more. The tint multiplies the colour channels only:
// premultiplied colour times the tint is the tinted colour premultiplied.
inline uint32_t under(uint32_t dst, uint32_t src, const Tint& t) {
  const uint32_t keep = 255 - (dst >> 24);
  if (keep == 0 || src == 0) return dst;
  uint32_t a = src >> 24, r = (src >> 16) & 255, g = (src >> 8) & 255, b = src & 255;
  if (!t.white()) r = mul255(r, t.r), g = mul255(g, t.g), b = mul255(b, t.b);
  if (keep != 255) a = mul255(a, keep), r = mul255(r, keep), g = mul255(g, keep), b = mul255(b, keep);
  return dst + (a << 24 | r << 16 | g << 8 | b);
}

// A base layer's raster lies pixel for pixel over the picture.
void drawPlaced(const Canvas& c, const ArtRasters::Raster& r, const Tint& t) {
  cairo_surface_t* s = r.surface.get();
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s) / 4;
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  const int xa = std::max(c.x0, r.x), xb = std::min(c.x1, r.x + w);
  for (int y = std::max(c.y0, r.y); y < std::min(c.y1, r.y + h); ++y) {
    uint32_t* d = c.row(y);
    const uint32_t* from = data + ptrdiff_t(y - r.y) * stride - r.x;
    for (int x = xa; x < xb; ++x) d[x] = under(d[x], from[x], t);
  }
}

// A jewel's raster mapped onto the picture by `m` (raster pixels to picture pixels: x' = a x +
// c y + e, y' = b x + d y + f), sampled bilinearly with nothing outside the raster, as a GPU
// samples a texture with linear filtering.
struct Affine {
  double a, b, c, d, e, f;
};

void drawMapped(const Canvas& cv, const ArtRasters::Raster& r, const Tint& t, const Affine& m) {
  cairo_surface_t* s = r.surface.get();
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s) / 4;
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  // The cut raster's corners, in the whole raster's pixels, then on the picture.
  const double cx[4] = {double(r.x), double(r.x + w), double(r.x), double(r.x + w)};
  const double cy[4] = {double(r.y), double(r.y), double(r.y + h), double(r.y + h)};
  double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18};
  for (int k = 0; k < 4; ++k) {
    const double px = m.a * cx[k] + m.c * cy[k] + m.e, py = m.b * cx[k] + m.d * cy[k] + m.f;
    lo[0] = std::min(lo[0], px), hi[0] = std::max(hi[0], px);
    lo[1] = std::min(lo[1], py), hi[1] = std::max(hi[1], py);
  }
  // One pixel more each way: bilinear sampling reaches half a texel past the edge.
  const int xa = std::max(cv.x0, int(std::floor(lo[0])) - 1), xb = std::min(cv.x1, int(std::ceil(hi[0])) + 1);
  const int ya = std::max(cv.y0, int(std::floor(lo[1])) - 1), yb = std::min(cv.y1, int(std::ceil(hi[1])) + 1);
  if (xa >= xb || ya >= yb) return;
  const double det = m.a * m.d - m.b * m.c;
  if (!(std::fabs(det) > 1e-12)) return;
  // The inverse: picture pixels to raster pixels.
  const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
  const double ie = -(ia * m.e + ic * m.f), iff = -(ib * m.e + id * m.f);
  constexpr double kOne = 65536.0;
  // Texel centres lie at i + 0.5; u and v below count from the first centre of the cut raster.
  const int64_t du = int64_t(std::llround(ia * kOne)), dv = int64_t(std::llround(ib * kOne));
  for (int y = ya; y < yb; ++y) {
    const double py = y + 0.5, px = xa + 0.5;
    int64_t u = int64_t(std::llround((ia * px + ic * py + ie - r.x - 0.5) * kOne));
    int64_t v = int64_t(std::llround((ib * px + id * py + iff - r.y - 0.5) * kOne));
    uint32_t* d = cv.row(y);
    for (int x = xa; x < xb; ++x, u += du, v += dv) {
      if ((d[x] >> 24) == 255) continue;
      const int64_t iu = u >> 16, iv = v >> 16;  // floor, also below zero
      if (iu < -1 || iv < -1 || iu >= w || iv >= h) continue;
      const uint32_t fu = uint32_t(u >> 8) & 255, fv = uint32_t(v >> 8) & 255;
      auto texel = [&](int64_t tx, int64_t ty) -> uint32_t {
        return tx < 0 || ty < 0 || tx >= w || ty >= h ? 0 : data[ty * stride + tx];
      };
      const uint32_t p00 = texel(iu, iv), p10 = texel(iu + 1, iv), p01 = texel(iu, iv + 1), p11 = texel(iu + 1, iv + 1);
      if ((p00 | p10 | p01 | p11) == 0) continue;
      const uint32_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
      auto lerp = [&](uint32_t mask, int shift) {
        const uint64_t sum = uint64_t((p00 >> shift) & mask) * w00 + uint64_t((p10 >> shift) & mask) * w10 +
                             uint64_t((p01 >> shift) & mask) * w01 + uint64_t((p11 >> shift) & mask) * w11;
        return uint32_t(((sum + 32768) >> 16) & mask) << shift;
      };
      const uint32_t texelMix =
          lerp(0x000000ffu, 0) | lerp(0x000000ffu, 8) | lerp(0x000000ffu, 16) | lerp(0x000000ffu, 24);
      d[x] = under(d[x], texelMix, t);
    }
  }
}

// The frame's edges may fall inside pixels: those pixels keep only the part of what was drawn
// that lies inside.
void cutToFrame(const Canvas& c, const FrameFit& fit) {
  auto coverage = [](int p, double from, double to) {
    return std::clamp(std::min(p + 1.0, to) - std::max(double(p), from), 0.0, 1.0);
  };
  for (int y = c.y0; y < c.y1; ++y) {
    const double cy = coverage(y, fit.y, fit.y + fit.height);
    uint32_t* d = c.row(y);
    for (int x = c.x0; x < c.x1; ++x) {
      const bool edge = x == c.x0 || x == c.x1 - 1 || cy < 1;
      if (!edge) {
        x = c.x1 - 2;  // to the last column
        continue;
      }
      const uint32_t k = uint32_t(std::lround(255 * cy * coverage(x, fit.x, fit.x + fit.width)));
      if (k == 255) continue;
      const uint32_t p = d[x];
      d[x] = mul255(p >> 24, k) << 24 | mul255((p >> 16) & 255, k) << 16 | mul255((p >> 8) & 255, k) << 8 |
             mul255(p & 255, k);
    }
  }
}
}  // namespace

Result<std::string> DesignRaster::encoded(Format format, const Drawing& d, ArtRasters& rasters, int width, int height,
                                          std::optional<SvgRaster::Ground> ground) {
  assert(width >= 1 && height >= 1 && width <= SvgRaster::kMaxSide && height <= SvgRaster::kMaxSide &&
         "DesignRaster::encoded: bound the size to 1..SvgRaster::kMaxSide before calling");
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return Error{"no memory for the picture"};
  cairo_surface_flush(surface.get());
  const FrameFit fit = FrameFit::of(TiaraFrame::kWidth, TiaraFrame::kHeight, width, height);
  const Canvas canvas{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface.get())),
                      cairo_image_surface_get_stride(surface.get()) / 4,
                      std::max(0, int(std::floor(fit.x))),
                      std::max(0, int(std::floor(fit.y))),
                      std::min(width, int(std::ceil(fit.x + fit.width))),
                      std::min(height, int(std::ceil(fit.y + fit.height)))};
  auto tint = [](const Drawing::Rgb& c) { return Tint{channel(c.r), channel(c.g), channel(c.b)}; };

  // From the top down: the last jewel first, the first base layer last.
  for (auto j = d.jewels.rbegin(); j != d.jewels.rend(); ++j) {
    if (!(j->scale > 0) || !std::isfinite(j->scale) || !std::isfinite(j->x) || !std::isfinite(j->y) ||
        !std::isfinite(j->angle))
      continue;
    const double pixels = TiaraFrame::kJewelSide * double(j->scale) * fit.scale;
    const int side = ArtRasters::jewelSide(pixels);
    const auto r = rasters.jewel(j->id, side);
    if (!r || !r->surface) continue;
    // Centred on the jewel's place; y up and counter-clockwise in the canvas, y down here, so
    // the angle changes sign.
    const double k = pixels / side, turn = -double(j->angle) * M_PI / 180.0;
    const double cs = std::cos(turn) * k, sn = std::sin(turn) * k;
    const double cx = fit.x + (TiaraFrame::kWidth / 2.0 + j->x) * fit.scale;
    const double cy = fit.y + (TiaraFrame::kHeight / 2.0 - j->y) * fit.scale;
    const double half = side / 2.0;
    drawMapped(canvas, *r, tint(j->tint),
               {cs, sn, -sn, cs, cx - (cs * half - sn * half), cy - (sn * half + cs * half)});
  }
  for (int layer = std::clamp(d.colorType, 1, 3); layer >= 1; --layer)
    if (auto r = rasters.base(d.baseId, layer, width, height); r && r->surface)
      drawPlaced(canvas, *r, tint(d.baseColors[size_t(layer - 1)]));
  cutToFrame(canvas, fit);
  if (ground) {
    const uint32_t gr = ground->r, gg = ground->g, gb = ground->b;
    for (int y = 0; y < height; ++y) {
      uint32_t* p = canvas.row(y);
      for (int x = 0; x < width; ++x) {
        const uint32_t v = p[x], keep = 255 - (v >> 24);
        p[x] = 0xff000000u | (((v >> 16) & 255) + mul255(gr, keep)) << 16 | (((v >> 8) & 255) + mul255(gg, keep)) << 8 |
               ((v & 255) + mul255(gb, keep));
      }
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return format == Format::kPng ? PngWriter::encode(surface.get()) : PngWriter::webp(surface.get());
}
