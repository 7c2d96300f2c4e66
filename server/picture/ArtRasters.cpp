/*
 * Draws catalogue art with librsvg into cairo surfaces and keeps the results in a least recently
 * used cache. base() and jewel() follow one path: look the key up, rasterise on a miss, then keep
 * the raster. The map holds the rasters, the list their order of use, and bytes_ their total size;
 * the three change together under the mutex. Rasterising happens outside the lock, so a slow
 * drawing does not hold up other lookups, at the price that two threads may draw the same part at
 * once.
 */
#include "server/picture/ArtRasters.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstring>

#include "platform/core/TiaraFrame.h"
#include "server/picture/FrameFit.h"
#include "server/picture/SvgNumber.h"

namespace {
// RsvgHandle is a GObject, so the unique_ptr must release it by dropping its reference, not with
// delete.
struct GObjectFree {
  void operator()(void* p) const { g_object_unref(p); }
};

std::shared_ptr<cairo_surface_t> owned(cairo_surface_t* s) { return {s, cairo_surface_destroy}; }

// The part's fragment, w x h units, drawn into `viewport` of a width x height surface and cut
// to what it paints. Rendering failures read as art that paints nothing.
ArtRasters::Raster rasterise(const ArtLibrary::Art& art, double w, double h, int width, int height,
                             const RsvgRectangle& viewport) {
  // The fragment needs a root element to be a document. With preserveAspectRatio "none" it fills
  // the viewport exactly, even where the proportions differ slightly.
  const std::string doc =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + svgNumber(w) +
      "\" height=\"" + svgNumber(h) + "\" viewBox=\"0 0 " + svgNumber(w) + " " + svgNumber(h) +
      "\" preserveAspectRatio=\"none\">" + art.fragment + "</svg>";
  ArtRasters::Raster out;
  std::unique_ptr<RsvgHandle, GObjectFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(doc.data()), doc.size(), nullptr));
  if (!handle) return out;
  auto whole = owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(whole.get()) != CAIRO_STATUS_SUCCESS) return out;
  cairo_t* cr = cairo_create(whole.get());
  const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, nullptr);
  cairo_destroy(cr);
  if (!drawn) return out;
  // Cairo requires a flush before a surface's pixels are read directly.
  cairo_surface_flush(whole.get());

  const unsigned char* data = cairo_image_surface_get_data(whole.get());
  const int stride = cairo_image_surface_get_stride(whole.get());
  // The box starts inside out, so x1 is still -1 after the scan when no pixel has been painted.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y) {
    // An ARGB32 pixel is a native-endian 32-bit word with alpha in its top byte, so a shift by 24
    // tests alpha on any byte order.
    const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x)
      if (row[x] >> 24) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return out;
  if (x0 == 0 && y0 == 0 && x1 == width - 1 && y1 == height - 1) return {whole, 0, 0};
  auto cut = owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0 + 1, y1 - y0 + 1));
  if (cairo_surface_status(cut.get()) != CAIRO_STATUS_SUCCESS) return out;
  unsigned char* to = cairo_image_surface_get_data(cut.get());
  const int toStride = cairo_image_surface_get_stride(cut.get());
  // Copied row by row because the two surfaces have different widths and may have different
  // strides; a pixel is 4 bytes.
  for (int y = y0; y <= y1; ++y)
    std::memcpy(to + ptrdiff_t(y - y0) * toStride, data + ptrdiff_t(y) * stride + ptrdiff_t(x0) * 4,
                size_t(x1 - x0 + 1) * 4);
  cairo_surface_mark_dirty(cut.get());
  return {cut, x0, y0};
}
}  // namespace

// Rounds up to a power of two within the limits: 20 gives 32, 100 gives 128 and 600 gives 512.
int ArtRasters::jewelSide(double pixels) {
  int side = kMinJewelSide;
  while (side < pixels && side < kMaxJewelSide) side *= 2;
  return side;
}

void ArtRasters::warm(const std::vector<std::pair<int, int>>& pictureSizes, const std::atomic<bool>& stop) {
  for (const auto& [key, art] : art_.bases())
    for (const auto& [w, h] : pictureSizes) {
      // Checked before each raster, so a stop waits for at most the one being drawn.
      if (stop) return;
      base(key.first, key.second, w, h);
    }
  for (const auto& [id, art] : art_.jewels())
    for (int side = kMinJewelSide; side <= kMaxJewelSide; side *= 2) {
      if (stop) return;
      jewel(id, side);
    }
}

std::optional<ArtRasters::Raster> ArtRasters::base(int id, int layer, int width, int height) {
  const Key key{id, layer, width, height};
  if (auto kept = find(key)) return kept;
  const ArtLibrary::Art* art = art_.base(id, layer);
  if (!art) return std::nullopt;
  const FrameFit fit = FrameFit::of(TiaraFrame::kWidth, TiaraFrame::kHeight, width, height);
  const Raster r =
      rasterise(*art, TiaraFrame::kWidth, TiaraFrame::kHeight, width, height, {fit.x, fit.y, fit.width, fit.height});
  keep(key, r);
  return r;
}

std::optional<ArtRasters::Raster> ArtRasters::jewel(int id, int side) {
  // Layer 0 keeps jewels apart from base layers, which count from 1, in the shared map.
  const Key key{id, 0, side, side};
  if (auto kept = find(key)) return kept;
  const ArtLibrary::Art* art = art_.jewel(id);
  if (!art) return std::nullopt;
  const Raster r =
      rasterise(*art, TiaraFrame::kJewelSide, TiaraFrame::kJewelSide, side, side, {0, 0, double(side), double(side)});
  keep(key, r);
  return r;
}

std::optional<ArtRasters::Raster> ArtRasters::find(const Key& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // Splicing moves the node to the front without invalidating the iterator stored in the entry.
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return it->second.raster;
}

void ArtRasters::keep(const Key& key, const Raster& raster) {
  // Counts the pixel memory of the cut surface, padding included; a raster that paints nothing
  // counts as 0.
  const size_t size = raster.surface ? size_t(cairo_image_surface_get_stride(raster.surface.get())) *
                                           size_t(cairo_image_surface_get_height(raster.surface.get()))
                                     : 0;
  std::lock_guard lock(mutex_);
  if (entries_.count(key) || size > maxBytes_) return;  // another thread kept it first, or too big to keep
  // With a limit of 100 and 90 held, a raster of 20 evicts from the back until at most 80 remain.
  // A caller still drawing an evicted raster shares its surface, which lives on until released.
  while (bytes_ + size > maxBytes_ && !uses_.empty()) {
    auto last = entries_.find(uses_.back());
    bytes_ -= last->second.bytes;
    entries_.erase(last);
    uses_.pop_back();
  }
  // The key goes into the list first, because the entry stores the iterator to it.
  uses_.push_front(key);
  entries_.emplace(key, Entry{raster, size, uses_.begin()});
  bytes_ += size;
}

size_t ArtRasters::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}
