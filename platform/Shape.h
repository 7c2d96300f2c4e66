#pragma once
// A filled rounded rectangle (or ellipse) over the object's rectangle, with an optional
// border: the engine's panels, buttons and frames.
#include "platform/Component.h"
#include "platform/Math.h"

class Shape : public Component {
 public:
  const char* typeName() const override { return "Shape"; }
  Color fill{1, 1, 1, 1};
  Color border{0, 0, 0, 0};
  float borderWidth = 0;
  float radius = 24;  // corner radius in the object's units; ignored for ellipses
  bool ellipse = false;
  bool raycastTarget = false;

  void render(Renderer& r) override;
  bool isRaycastTarget() const override { return raycastTarget; }
  bool hitTest(float x, float y) const override;

 private:
  std::vector<Vec2> outline(float inset) const;
};
