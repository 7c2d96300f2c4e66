#pragma once
// The catalogue's art as pixels, each part rasterised once per size it is drawn at and kept,
// bounded by bytes (least recently used dropped first), so that a drawing of a design is a
// composition of kept rasters rather than a rendering of its vector art. A base layer is
// rasterised over the frame as FrameFit places it in a picture of a given size; a jewel as a
// square of a power-of-two side, as the app rasterises its art into textures. Each raster is
// cut to the pixels its art paints and remembers where they lie. Thread-safe.
#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "server/picture/ArtLibrary.h"

class ArtRasters {
 public:
  struct Raster {
    std::shared_ptr<cairo_surface_t> surface;  // ARGB32; null when the art paints nothing there
    int x = 0, y = 0;                          // its top-left pixel in the whole raster
  };
  // A jewel drawn larger than the largest side is magnified from it: all the jewels at every
  // side up to 512 take about 70 MiB, and one more side would take 220 MiB more.
  static constexpr int kMinJewelSide = 32, kMaxJewelSide = 512;

  ArtRasters(const ArtLibrary& art, size_t maxBytes) : art_(art), maxBytes_(maxBytes) {}

  // Base `id`'s layer over the frame of a width x height picture; nullopt when there is no such art.
  std::optional<Raster> base(int id, int layer, int width, int height);
  // Jewel `id` as a side x side square; nullopt when there is no such art.
  std::optional<Raster> jewel(int id, int side);
  // Rasterises every base layer for each picture size and every jewel at every side, until
  // `stop` reads true; so that the first drawings after start find their parts ready.
  void warm(const std::vector<std::pair<int, int>>& pictureSizes, const std::atomic<bool>& stop);
  // The raster side the app would use for a jewel drawn `pixels` wide.
  static int jewelSide(double pixels);

  size_t bytes() const;

 private:
  using Key = std::tuple<int, int, int, int>;  // id, layer (0 for a jewel), width, height
  struct Entry {
    Raster raster;
    size_t bytes = 0;
    std::list<Key>::iterator use;
  };
  std::optional<Raster> find(const Key& key);
  void keep(const Key& key, const Raster& raster);

  const ArtLibrary& art_;
  const size_t maxBytes_;
  mutable std::mutex mutex_;
  std::map<Key, Entry> entries_;
  std::list<Key> uses_;  // most recently used first
  size_t bytes_ = 0;
};
