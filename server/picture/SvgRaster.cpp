/*
 * Parses an SVG held in memory, renders it through cairo onto a new ARGB32 surface and passes that
 * surface to PngWriter. Each library failure comes back as an Error with a reason, and the
 * unique_ptr deleters release handle, surface and context on every return path.
 */
#include "server/picture/SvgRaster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cassert>
#include <memory>

#include "server/picture/FrameFit.h"
#include "server/picture/PngWriter.h"

namespace {
struct GObjectFree {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

Result<std::string> SvgRaster::png(const std::string& svg, int width, int height, std::optional<Ground> ground) {
  assert(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         "SvgRaster::png: bound the size to 1..kMaxSide before calling");
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    std::string why = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return Error{"the drawing cannot be read: " + why};
  }
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
  // The viewBox gives the proportions for the fit, and a zero side would mean dividing by zero
  // there.
  if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0) return Error{"the drawing has no viewBox"};

  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return Error{"no memory for the picture"};
  std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
  // Without a ground the new surface stays as cairo creates it, fully transparent.
  if (ground) {
    cairo_set_source_rgb(cr.get(), ground->r / 255.0, ground->g / 255.0, ground->b / 255.0);
    cairo_paint(cr.get());
  }
  // A 200 x 100 viewBox in a 400 x 400 picture gets scale 2, so it covers 400 x 200 pixels
  // starting at y = 100.
  const FrameFit fit = FrameFit::of(viewBox.width, viewBox.height, width, height);
  const RsvgRectangle viewport{fit.x, fit.y, fit.width, fit.height};
  cairo_rectangle(cr.get(), viewport.x, viewport.y, viewport.width, viewport.height);
  // Clipping comes after the ground is painted, so the margins around the frame keep their colour.
  cairo_clip(cr.get());
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    std::string why = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return Error{"the drawing cannot be drawn: " + why};
  }
  cr.reset();
  return PngWriter::encode(surface.get());
}
