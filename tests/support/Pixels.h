#pragma once
// Reading what the screen shows: the pixels that one object adds to a frame, found by drawing
// the frame with and without it, and the way a ring arrow icon points.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Engine.h"
#include "platform/Object.h"

namespace lumitest {

struct InkPoint {
  float x, y;  // in pixels, y down
};

// The pixels of the frame that change when `o` is shown, compared with the frame without it.
inline std::vector<InkPoint> inkOf(Engine& e, Object& o, int threshold = 60) {
  auto frame = [&] {
    e.render();
    return e.renderer().readPixels();
  };
  const bool was = o.activeSelf();
  o.setActive(true);
  SDL_Surface* with = frame();
  o.setActive(false);
  SDL_Surface* without = frame();
  o.setActive(was);
  std::vector<InkPoint> out;
  if (!with || !without) return out;
  for (int y = 0; y < with->h; ++y)
    for (int x = 0; x < with->w; ++x) {
      const auto* a = static_cast<const uint8_t*>(with->pixels) + y * with->pitch + x * 4;
      const auto* b = static_cast<const uint8_t*>(without->pixels) + y * without->pitch + x * 4;
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > threshold)
        out.push_back({float(x), float(y)});
    }
  SDL_FreeSurface(with);
  SDL_FreeSurface(without);
  return out;
}

// The angle (degrees, counter-clockwise, y up) of the ink's centroid seen from `centre`.
inline float inkAngle(const std::vector<InkPoint>& ink, InkPoint centre) {
  double sx = 0, sy = 0;
  for (auto p : ink) sx += p.x, sy += p.y;
  const double n = double(ink.empty() ? 1 : ink.size());
  return float(std::atan2(centre.y - sy / n, sx / n - centre.x) * 180 / M_PI);
}

// Which way a ring arrow drawn round `centre` points: +1 counter-clockwise, -1 clockwise, 0 when
// it cannot tell. The ring has a gap; the arrowhead makes the end it points from the ring into
// the gap heavier than the other end.
inline int arrowSense(const std::vector<InkPoint>& ink, InkPoint centre) {
  constexpr int kBins = 36;
  double bins[kBins] = {};
  for (auto p : ink) {
    const double a = std::atan2(centre.y - p.y, p.x - centre.x) * 180 / M_PI;
    bins[(int(std::floor((a + 360) / 10)) % kBins + kBins) % kBins] += 1;
  }
  int gap = 0;
  for (int i = 1; i < kBins; ++i)
    if (bins[i] < bins[gap]) gap = i;
  // The ends: the first inked bins on either side of the gap, and the two beyond each.
  auto end = [&](int dir) {
    int i = gap;
    for (int k = 0; k < kBins && bins[i] < 0.25 * bins[(gap + kBins / 2) % kBins]; ++k) i = (i + dir + kBins) % kBins;
    return bins[i] + bins[(i + dir + kBins) % kBins] + bins[(i + 2 * dir + kBins) % kBins];
  };
  const double before = end(-1), after = end(+1);  // below the gap's angle / above it
  if (std::fabs(before - after) < 0.1 * std::max(before, after)) return 0;
  // Going counter-clockwise the ring reaches the gap from below its angle.
  return before > after ? +1 : -1;
}

}  // namespace lumitest
