#pragma once
// Where the window goes on the desktop: its first size and place, and a remembered place
// brought back onto the screens as they are now. Rectangles are the window's inside (what
// SDL sizes and places); the frame is what the window manager adds around it.
#include <optional>
#include <string>
#include <vector>

struct PlaceRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PlaceRect&) const = default;
};
struct FrameSize {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The first start: the largest size of the shape of `most` (its width to its height) that fits
// in `usable` with the frame around it and is no larger than `most`, centred there.
PlaceRect firstPlace(const PlaceRect& usable, const FrameSize& frame, int mostW, int mostH);

// A remembered place, kept as it is while it lies wholly, with its frame, on one of the screens'
// usable areas; otherwise moved onto the area it overlaps most (the first when it overlaps
// none), shrunk to fit there with its shape kept.
PlaceRect onScreen(const PlaceRect& remembered, const FrameSize& frame, const std::vector<PlaceRect>& usable);

// The file's text for a place, and the place in a file's text (nothing when it is not one).
std::string placeText(const PlaceRect& r);
std::optional<PlaceRect> parsePlace(const std::string& text);
