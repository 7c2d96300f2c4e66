/*
 * Turns the object's rectangle into a closed outline and hands it to the renderer as a fill, plus
 * a strip between two outlines when there is a visible border. The point count depends only on the
 * ellipse flag, so outer and inner outlines pair up point by point.
 */
#include "platform/Shape.h"

#include <algorithm>
#include <cmath>

#include "platform/Object.h"
#include "platform/Renderer.h"

std::vector<Vec2> Shape::outline(float inset) const {
  const Object& o = object();
  const float x0 = -o.pivot.x * o.size.x + inset, y0 = -o.pivot.y * o.size.y + inset;
  const float x1 = x0 + o.size.x - 2 * inset, y1 = y0 + o.size.y - 2 * inset;
  std::vector<Vec2> pts;
  if (ellipse) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    for (int i = 0; i < 48; ++i) {
      const float a = float(i) / 48 * 2 * float(M_PI);
      pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
  }
  // Shrinking the radius with the inset keeps both arcs concentric: radius 24 with a border of 4
  // gives 20 inside.
  const float rad = std::clamp(radius - inset, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
  const Vec2 centres[4] = {{x1 - rad, y1 - rad}, {x0 + rad, y1 - rad}, {x0 + rad, y0 + rad}, {x1 - rad, y0 + rad}};
  constexpr int kSteps = 8;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i <= kSteps; ++i) {
      const float a = (c * 90.0f + i * 90.0f / kSteps) * float(M_PI) / 180.0f;
      pts.push_back({centres[c].x + rad * std::cos(a), centres[c].y + rad * std::sin(a)});
    }
  return pts;
}

void Shape::render(Renderer& r) {
  if (borderWidth > 0 && border.a > 0) {
    // The fill stops at the border's inner edge, so a translucent border does not blend with it.
    r.fillFan(r.world(), outline(borderWidth), fill);
    r.fillStrip(r.world(), outline(0), outline(borderWidth), border);
  } else {
    r.fillFan(r.world(), outline(0), fill);
  }
}

bool Shape::hitTest(float x, float y) const { return object().containsLocal({x, y}); }
