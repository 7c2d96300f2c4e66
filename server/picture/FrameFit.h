#pragma once
// Where a drawing's frame lies in a picture of width x height pixels: fitted in, kept in
// proportion and centred. Every way the server draws a design places the frame by this rule.
#include <algorithm>

struct FrameFit {
  double x = 0, y = 0, scale = 1;  // the frame's top-left corner in pixels, pixels per unit
  double width = 0, height = 0;    // the frame in pixels

  static FrameFit of(double frameWidth, double frameHeight, int width, int height) {
    FrameFit f;
    f.scale = std::min(width / frameWidth, height / frameHeight);
    f.width = frameWidth * f.scale;
    f.height = frameHeight * f.scale;
    f.x = (width - f.width) / 2;
    f.y = (height - f.height) / 2;
    return f;
  }
};
