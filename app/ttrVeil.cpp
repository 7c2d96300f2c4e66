/*
 * Dims the screen and decides which presses the dim layer takes. Drawing and hit testing both ask
 * hole() for the opening, so the two agree. The rectangle is worked out afresh on each call, so it
 * follows a step that moves or gives way to the next.
 */
#include "app/ttrVeil.h"

#include <algorithm>

#include "platform/Renderer.h"

bool ttrVeil::hole(float out[4]) const {
  for (const auto& h : steps) {
    const Object* s = h.get();
    if (!s || !s->activeInHierarchy()) continue;
    const float x0 = -s->pivot.x * s->size.x, y0 = -s->pivot.y * s->size.y;
    const Vec2 corners[] = {{x0, y0}, {x0 + s->size.x, y0}, {x0, y0 + s->size.y}, {x0 + s->size.x, y0 + s->size.y}};
    out[0] = out[1] = 1e9f;
    out[2] = out[3] = -1e9f;
    for (Vec2 c : corners) {
      Vec2 local;
      // If the point cannot be converted there is no hole, and the veil covers and blocks its
      // whole area.
      if (!object().worldToLocal(s->worldPoint(c), local)) return false;
      out[0] = std::min(out[0], local.x);
      out[1] = std::min(out[1], local.y);
      out[2] = std::max(out[2], local.x);
      out[3] = std::max(out[3], local.y);
    }
    return true;
  }
  return false;
}

// The hole's edges count as open; with no hole, a press anywhere on the veil is taken.
bool ttrVeil::hitTest(float x, float y) const {
  if (!object().containsLocal({x, y})) return false;
  float h[4];
  return !(hole(h) && x >= h[0] && x <= h[2] && y >= h[1] && y <= h[3]);
}

void ttrVeil::render(Renderer& r) {
  const Object& o = object();
  const float X0 = -o.pivot.x * o.size.x, Y0 = -o.pivot.y * o.size.y, X1 = X0 + o.size.x, Y1 = Y0 + o.size.y;
  float h[4];
  if (!hole(h)) {
    r.drawQuad(r.world(), X0, Y0, X1, Y1, nullptr, dim);
    return;
  }
  // Keeps the strip's inner outline within the outer one when a step reaches past the veil: with
  // X1 400 and h[2] 450, x1 becomes 400.
  const float x0 = std::clamp(h[0], X0, X1), y0 = std::clamp(h[1], Y0, Y1);
  const float x1 = std::clamp(h[2], X0, X1), y1 = std::clamp(h[3], Y0, Y1);
  // One strip between the screen's outline and the hole's, so no seam shows between pieces.
  r.fillStrip(r.world(), {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}}, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, dim);
}
