/*
 * A press shrinks the object and restarts the repeat clock, update() fires from that clock while
 * the press lasts, and click() fires on release unless repeats already did. Both go through
 * fire(): sound, then function, then bound operation.
 */
#include "platform/Button.h"

#include <algorithm>
#include <cassert>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Object.h"

Button& Button::bind(Handle<Component> target, std::string opName) {
  assert(target && target->findOp(opName) && "Button::bind: the target has no such operation; register it with op()");
  target_ = target;
  opName_ = std::move(opName);
  return *this;
}

Button& Button::onClick(std::function<void()> fn) {
  fn_ = std::move(fn);
  return *this;
}

void Button::pressed(bool down) {
  // A repeated state must not scale again, since 0.94 and 1 / 0.94 cancel only in pairs.
  if (down == down_) return;
  down_ = down;
  if (down) {
    held_ = 0;
    nextAt_ = kRepeatDelay;
    fired_ = 0;
  }
  const float f = down ? 0.94f : 1 / 0.94f;
  object().scale.x *= f;
  object().scale.y *= f;
}

void Button::update(float dt) {
  if (!repeats || !down_ || !enabled) return;
  held_ += dt;
  // Fires at about 0.4, 0.55 and 0.67 seconds; a long frame catches up here.
  while (down_ && held_ >= nextAt_) {
    ++fired_;
    // Each gap is 0.8 of the one before, down to the shortest.
    float gap = kRepeatFirstGap;
    for (int i = 1; i < fired_ && gap > kRepeatMinGap; ++i) gap *= 0.8f;
    nextAt_ += std::max(gap, kRepeatMinGap);
    fire();
  }
}

void Button::click() {
  if (fired_ > 0) {
    fired_ = 0;
    return;
  }
  fire();
}

void Button::fire() {
  engine().audio().playClick();
  if (fn_) fn_();
  if (!opName_.empty())
    if (Component* t = target_.get())
      if (const Op* op = t->findOp(opName_)) (*op)({});
}
