#pragma once
// The six-step tutorial over the editor, shown until it has been completed once.
#include "platform/Component.h"

class obj_ttrPanel : public Component {
 public:
  const char* typeName() const override { return "obj_ttrPanel"; }
  void awake() override;
  void showPanel();
  void hidePanel();
};
