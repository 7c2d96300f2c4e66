/*
 * Fits a control over its target by measuring the target anew each frame. refresh() settles
 * visibility and press-taking first, and only for a shown target goes on to place and size.
 * update() then drives the pulse.
 */
#include "app/ttrCoachMark.h"

#include <algorithm>
#include <cmath>

void ttrCoachMark::update(float dt) {
  time_ += dt;
  refresh();
  if (pulse) {
    // One beat lasts 1.2 seconds, between 0.92 and 1.08 of pulseScale; at 0.3 seconds k is 1.08.
    const float k = 1.0f + 0.08f * std::sin(time_ * 2 * 3.14159265f / 1.2f);
    pulse->scale = {pulseScale.x * k, pulseScale.y * k, pulseScale.z};
  }
}

void ttrCoachMark::refresh() {
  if (!target) return;
  Object* t = target.get();
  const bool on = t->activeInHierarchy() && !t->destroying();
  if (mark && mark->activeSelf() != on) mark->setActive(on);
  if (catcher) catcher->raycastTarget = on;
  if (!on) return;
  // The target's rectangle on the screen, in the units of this object's parent.
  Object& self = object();
  const float x0 = -t->pivot.x * t->size.x, y0 = -t->pivot.y * t->size.y;
  const Vec2 corners[] = {{x0, y0}, {x0 + t->size.x, y0}, {x0, y0 + t->size.y}, {x0 + t->size.x, y0 + t->size.y}};
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  // All four corners are needed, because a rotated target can have its extremes at any of them.
  for (Vec2 c : corners) {
    Vec2 p = t->worldPoint(c);
    if (self.parent()) self.parent()->worldToLocal(p, p);
    lo[0] = std::min(lo[0], p.x);
    lo[1] = std::min(lo[1], p.y);
    hi[0] = std::max(hi[0], p.x);
    hi[1] = std::max(hi[1], p.y);
  }
  self.size = {hi[0] - lo[0] + margin.x, hi[1] - lo[1] + margin.y};
  // Puts the box's centre on the target's: with pivot.x 0 and width 100, x is that centre minus
  // 50.
  self.position = {(lo[0] + hi[0]) / 2 - (0.5f - self.pivot.x) * self.size.x,
                   (lo[1] + hi[1]) / 2 - (0.5f - self.pivot.y) * self.size.y, 0};
  if (ring) ring->size = {self.size.x + 36, self.size.y + 36};
}
