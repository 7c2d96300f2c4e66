#pragma once
// Adapts the canvas scaler to the screen's shape: on screens wider than 9:16 the canvas
// scales by the screen height, otherwise by what the scene set. Runs when created, when the
// scene starts, and again whenever the output changes size (a resize, a maximise, a rotation).
#include "platform/Component.h"
#include "platform/Text.h"

class CanvasControl : public Component {
 public:
  const char* typeName() const override { return "CanvasControl"; }
  void awake() override;
  void start() override { apply(); }
  void update(float) override;

  Handle<Text> m_testText;

 private:
  void apply();
  float sceneMatch_ = 0;  // the scene's own match, restored when the screen is narrow again
  int appliedW_ = 0, appliedH_ = 0;
};
