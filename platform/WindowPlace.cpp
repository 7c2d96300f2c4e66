/*
 * Computes window rectangles by plain arithmetic, with no call to SDL and no state kept between
 * calls. Saved text goes through parsePlace, then onScreen fits the result to the current areas,
 * borrowing firstPlace's scaling when the size is too large.
 */
#include "platform/WindowPlace.h"

#include <algorithm>

#include "platform/core/Json.h"

PlaceRect firstPlace(const PlaceRect& usable, const FrameSize& frame, int mostW, int mostH) {
  const int roomW = std::max(1, usable.w - frame.left - frame.right);
  const int roomH = std::max(1, usable.h - frame.top - frame.bottom);
  // The height that fits both ways, then the width of that height in the shape.
  const long long fitH = std::min<long long>({mostH, roomH, (long long)roomW * mostH / std::max(1, mostW)});
  const int h = int(std::max(1LL, fitH));
  // Both divisions round down, so the width stays within the room: 1280x720 in a 1000x900 room
  // gives height 562, then width 999.
  const int w = std::max(1, int((long long)h * mostW / std::max(1, mostH)));
  return {usable.x + frame.left + (roomW - w) / 2, usable.y + frame.top + (roomH - h) / 2, w, h};
}

namespace {
PlaceRect withFrame(const PlaceRect& r, const FrameSize& f) {
  return {r.x - f.left, r.y - f.top, r.w + f.left + f.right, r.h + f.top + f.bottom};
}
bool inside(const PlaceRect& r, const PlaceRect& area) {
  return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w && r.y + r.h <= area.y + area.h;
}
// Shared area, or 0 when the rectangles only touch; the product is 64-bit so large areas cannot
// overflow it.
long long overlap(const PlaceRect& a, const PlaceRect& b) {
  const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

PlaceRect onScreen(const PlaceRect& remembered, const FrameSize& frame, const std::vector<PlaceRect>& usable) {
  if (usable.empty()) return remembered;
  const PlaceRect outer = withFrame(remembered, frame);
  for (const PlaceRect& area : usable)
    if (inside(outer, area)) return remembered;
  const PlaceRect* best = &usable.front();
  // The strict comparison keeps the earlier area on a tie.
  for (const PlaceRect& area : usable)
    if (overlap(outer, area) > overlap(outer, *best)) best = &area;
  PlaceRect r = remembered;
  const int roomW = std::max(1, best->w - frame.left - frame.right);
  const int roomH = std::max(1, best->h - frame.top - frame.bottom);
  if (r.w > roomW || r.h > roomH) {
    // Only the size is taken; the position comes from the clamps below, so the window moves no
    // further than it must.
    const PlaceRect fitted = firstPlace(*best, frame, r.w, r.h);
    r.w = fitted.w;
    r.h = fitted.h;
  }
  const int minX = best->x + frame.left, maxX = best->x + best->w - frame.right - r.w;
  const int minY = best->y + frame.top, maxY = best->y + best->h - frame.bottom - r.h;
  // With an area 1920 wide at 0 and no side frame, an 800 wide window at x 1800 moves to 1120. The
  // inner max keeps the clamp's bounds ordered when the frame leaves no room; the left edge then
  // wins.
  r.x = std::clamp(r.x, minX, std::max(minX, maxX));
  r.y = std::clamp(r.y, minY, std::max(minY, maxY));
  return r;
}

std::string placeText(const PlaceRect& r) { return Json{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}.dump(); }

std::optional<PlaceRect> parsePlace(const std::string& text) {
  // With exceptions off, malformed text yields a discarded value, which fails the object test.
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  for (const char* k : {"x", "y", "w", "h"})
    if (!j.contains(k) || !j[k].is_number_integer()) return std::nullopt;
  PlaceRect r{j["x"].get<int>(), j["y"].get<int>(), j["w"].get<int>(), j["h"].get<int>()};
  if (r.w < 16 || r.h < 16 || r.w > 16384 || r.h > 16384) return std::nullopt;
  return r;
}
