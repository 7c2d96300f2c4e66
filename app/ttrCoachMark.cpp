#include "app/ttrCoachMark.h"

#include <cmath>

#include "platform/Engine.h"

void ttrCoachMark::update(float dt) {
  time_ += dt;
  refresh();
  if (pulse) {
    const float k = 1.0f + 0.08f * std::sin(time_ * 2 * 3.14159265f / 1.2f);
    pulse->scale = {pulseScale.x * k, pulseScale.y * k, pulseScale.z};
  }
}

// The mark never covers its target's centre, so the probe there sees the target itself unless
// another panel lies over it.
bool ttrCoachMark::targetReachable() const {
  Object* t = target.get();
  if (!t || !t->activeInHierarchy()) return false;
  Object* hit = engine().hitTest(t->worldCentre());
  return hit && hit->isWithin(t);
}

void ttrCoachMark::refresh() {
  if (!target) return;
  const bool on = targetReachable();
  if (on) object().setWorldPosition(target->worldCentre() + offset);
  if (mark && mark->activeSelf() != on) mark->setActive(on);
}
