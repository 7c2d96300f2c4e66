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
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// The app hands the colour to the GPU as bytes, clamped: multiply by the same steps.
uint32_t channel(float v) { return uint32_t(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f + 0.5f); }

// `r` multiplied by the colour. Premultiplied colour times the tint is the tinted colour
// premultiplied, so alpha stays as it is. White is the raster itself.
std::shared_ptr<cairo_surface_t> tinted(const ArtRasters::Raster& r, const Drawing::Rgb& c) {
  const uint32_t tr = channel(c.r), tg = channel(c.g), tb = channel(c.b);
  if (tr == 255 && tg == 255 && tb == 255) return r.surface;
  cairo_surface_t* src = r.surface.get();
  const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  std::shared_ptr<cairo_surface_t> out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
  if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  const unsigned char* from = cairo_image_surface_get_data(src);
  unsigned char* to = cairo_image_surface_get_data(out.get());
  const int fromStride = cairo_image_surface_get_stride(src), toStride = cairo_image_surface_get_stride(out.get());
  auto times = [](uint32_t v, uint32_t t) { return (v * t + 127) / 255; };
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(from + ptrdiff_t(y) * fromStride);
    auto* d = reinterpret_cast<uint32_t*>(to + ptrdiff_t(y) * toStride);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = s[x];
      d[x] = (p & 0xff000000u) | times((p >> 16) & 255, tr) << 16 | times((p >> 8) & 255, tg) << 8 | times(p & 255, tb);
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}

void paint(cairo_t* cr, const ArtRasters::Raster& r, const Drawing::Rgb& tint, cairo_filter_t filter) {
  if (!r.surface) return;
  auto surface = tinted(r, tint);
  if (!surface) return;
  cairo_set_source_surface(cr, surface.get(), r.x, r.y);
  cairo_pattern_set_filter(cairo_get_source(cr), filter);
  cairo_paint(cr);
}
}  // namespace

Result<std::string> DesignRaster::png(const Drawing& d, ArtRasters& rasters, int width, int height,
                                      std::optional<SvgRaster::Ground> ground) {
  assert(width >= 1 && height >= 1 && width <= SvgRaster::kMaxSide && height <= SvgRaster::kMaxSide &&
         "DesignRaster::png: bound the size to 1..SvgRaster::kMaxSide before calling");
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return Error{"no memory for the picture"};
  {
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    if (ground) {
      cairo_set_source_rgb(cr.get(), ground->r / 255.0, ground->g / 255.0, ground->b / 255.0);
      cairo_paint(cr.get());
    }
    const FrameFit fit = FrameFit::of(TiaraFrame::kWidth, TiaraFrame::kHeight, width, height);
    cairo_rectangle(cr.get(), fit.x, fit.y, fit.width, fit.height);
    cairo_clip(cr.get());
    for (int layer = 1; layer <= std::clamp(d.colorType, 1, 3); ++layer)
      if (auto r = rasters.base(d.baseId, layer, width, height))
        paint(cr.get(), *r, d.baseColors[size_t(layer - 1)], CAIRO_FILTER_NEAREST);  // pixel for pixel
    for (const Drawing::Jewel& j : d.jewels) {
      if (!(j.scale > 0) || !std::isfinite(j.scale) || !std::isfinite(j.x) || !std::isfinite(j.y) ||
          !std::isfinite(j.angle))
        continue;
      const double pixels = TiaraFrame::kJewelSide * double(j.scale) * fit.scale;
      const int side = ArtRasters::jewelSide(pixels);
      const auto r = rasters.jewel(j.id, side);
      if (!r) continue;
      cairo_save(cr.get());
      // y up and counter-clockwise in the canvas; y down in pixels, so the angle changes sign.
      cairo_translate(cr.get(), fit.x + (TiaraFrame::kWidth / 2.0 + j.x) * fit.scale,
                      fit.y + (TiaraFrame::kHeight / 2.0 - j.y) * fit.scale);
      cairo_rotate(cr.get(), -double(j.angle) * M_PI / 180.0);
      cairo_scale(cr.get(), pixels / side, pixels / side);
      cairo_translate(cr.get(), -side / 2.0, -side / 2.0);
      paint(cr.get(), *r, j.tint, CAIRO_FILTER_BILINEAR);
      cairo_restore(cr.get());
    }
  }
  return PngWriter::encode(surface.get());
}
