#pragma once
// A tutorial step control laid over the real control it stands for: every frame it takes the
// target's place and size on the screen, so that a press where the pointer points lands on the
// step control and not on the real one. Its drawing (ring, pointer, caption) is hidden while
// the target is hidden, and then the step control takes no presses. Without a target it stays
// where the layout put it and always shows.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Shape.h"

class ttrCoachMark : public Component {
 public:
  const char* typeName() const override { return "ttrCoachMark"; }
  void onEnable() override { refresh(); }
  void update(float dt) override;
  bool animating() const override { return bool(pulse); }

  Handle<Object> target;  // the real control, or none
  Vec2 margin;            // added to the target's size, in UI units
  Handle<Object> mark;    // the drawing
  Handle<Object> ring;    // resized round the target, when there is one
  Handle<Shape> catcher;  // the area that takes the press
  Handle<Object> pulse;   // the part that pulses
  Vec3 pulseScale{1, 1, 1};

  void refresh();

 private:
  float time_ = 0;
};
