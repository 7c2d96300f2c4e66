#pragma once
// Clips the object's children to its rectangle (for drawing and for taps).
#include "platform/Component.h"

class Clip : public Component {
 public:
  const char* typeName() const override { return "Clip"; }
  bool clipsChildren() const override { return true; }
};
