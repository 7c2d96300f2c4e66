#pragma once
// The message panel: shows one short text until the user closes it. The latest text wins;
// a line break in the text starts a new line.
#include <string>

#include "platform/Component.h"
#include "platform/Text.h"

class obj_msgPanel : public Component {
 public:
  const char* typeName() const override { return "obj_msgPanel"; }
  void awake() override;
  void openPanl(const std::string& msgText);
  void hidePanl();

  Handle<Text> m_expText;
};
