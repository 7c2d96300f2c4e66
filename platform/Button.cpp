#include "platform/Button.h"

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
  if (down == down_) return;
  down_ = down;
  const float f = down ? 0.94f : 1 / 0.94f;
  object().scale.x *= f;
  object().scale.y *= f;
}

void Button::click() {
  engine().audio().playClick();
  if (fn_) fn_();
  if (!opName_.empty())
    if (Component* t = target_.get())
      if (const Op* op = t->findOp(opName_)) (*op)({});
}
