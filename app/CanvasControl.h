#pragma once
// Adapts the canvas scaler to the screen's shape: on screens wider than 9:16 the canvas
// scales by the screen height. Runs when created and again when the scene starts.
#include "platform/Component.h"
#include "platform/Text.h"

class CanvasControl : public Component {
 public:
  const char* typeName() const override { return "CanvasControl"; }
  void awake() override { apply(); }
  void start() override { apply(); }

  Handle<Text> m_testText;

 private:
  void apply();
};
