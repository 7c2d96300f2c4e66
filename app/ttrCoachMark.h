#pragma once
// A tutorial step control drawn as a coach mark: it keeps its object at a fixed offset from the
// real control it stands for, shows its drawing (and so takes taps) only while that control is
// shown and not covered at its centre, and pulses its pointer. Without a target it stays where
// the layout put it and always shows.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

class ttrCoachMark : public Component {
 public:
  const char* typeName() const override { return "ttrCoachMark"; }
  void onEnable() override { refresh(); }
  void update(float dt) override;

  Handle<Object> target;  // the real control, or none
  Vec2 offset;            // from the target's centre to this object's origin, in UI units
  Handle<Object> mark;    // the drawing: hidden while the target cannot be reached
  Handle<Object> pulse;   // the part that pulses
  Vec3 pulseScale{1, 1, 1};

 private:
  void refresh();
  bool targetReachable() const;
  float time_ = 0;
};
