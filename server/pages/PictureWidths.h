#pragma once
// The widths at which the server draws a design for the web pages (/d/N.png?w=W), and which of
// them each place on a page offers: a card of the gallery's grid, and the design page's stage,
// each at one to about three times its width on screen. A few fixed widths, so that every
// picture drawn is kept and shared.
#include <span>

namespace picturewidths {
inline constexpr int kAll[] = {240, 320, 480, 640, 960, 1440};
inline constexpr int kCard[] = {240, 320, 480, 640};
inline constexpr int kStage[] = {480, 640, 960, 1440};

constexpr bool drawn(int width) {
  for (int w : kAll)
    if (w == width) return true;
  return false;
}
constexpr bool allDrawn(std::span<const int> widths) {
  for (int w : widths)
    if (!drawn(w)) return false;
  return true;
}
static_assert(allDrawn(kCard) && allDrawn(kStage), "every width a page offers must be one the server draws");
}  // namespace picturewidths
