#pragma once
// The tutorial's veil: a dim layer over the whole screen with a hole at the step control that
// is shown, so that a press can only reach that control. Presses on the veil are swallowed;
// it takes no drags and no wheel, because it has no pointer target.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

class ttrVeil : public Component {
 public:
  const char* typeName() const override { return "ttrVeil"; }
  void render(Renderer& r) override;
  bool isRaycastTarget() const override { return true; }
  bool hitTest(float x, float y) const override;

  std::vector<Handle<Object>> steps;  // the hole follows the first one shown
  Color dim{0.10f, 0.05f, 0.16f, 0.62f};

 private:
  // The shown step's rectangle in this object's units: x0, y0, x1, y1. False without one.
  bool hole(float out[4]) const;
};
