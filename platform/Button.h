#pragma once
// A tap target. It calls a named operation of a component (held by handle, so a destroyed
// target is skipped) or a plain function, and plays the button sound.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Pointer.h"

class Button : public Component, public ClickTarget {
 public:
  const char* typeName() const override { return "Button"; }

  Button& bind(Handle<Component> target, std::string opName);
  Button& onClick(std::function<void()> fn);
  const std::string& opName() const { return opName_; }

  bool enabled = true;
  // Held down, the button fires again after kRepeatDelay seconds and then faster and faster;
  // a release after repeats adds no press of its own.
  bool repeats = false;
  // The button that closes its panel or answers No: Escape presses the topmost one shown.
  bool dismisses = false;
  // Shown beside the button while the mouse rests on it (an icon's action in words).
  std::string tooltip;
  static constexpr float kRepeatDelay = 0.4f;
  static constexpr float kRepeatFirstGap = 0.15f, kRepeatMinGap = 0.04f;
  void update(float dt) override;
  bool interactable() const override { return enabled; }
  void pressed(bool down) override;
  void click() override;
  // Held down, a repeating button fires on the clock, so frames must run.
  bool animating() const override { return repeats && down_ && enabled; }

 private:
  Handle<Component> target_;
  std::string opName_;
  std::function<void()> fn_;
  bool down_ = false;
  float held_ = 0, nextAt_ = 0;
  int fired_ = 0;  // repeats in the current press
  void fire();
};
