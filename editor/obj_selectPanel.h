#pragma once
// The lower control area of the editor: the base palette (base and up to three base colours)
// and the jewel palette (jewels to place and their colour).
#include <cstdint>

#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Text.h"

class obj_selectPanel : public Component {
 public:
  const char* typeName() const override { return "obj_selectPanel"; }
  void awake() override;
  void start() override;
  void showPanel();
  void hidePanel();

  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<Text> m_cntText;
  int32_t m_selectMode = 1;
  int32_t m_ColorMode = 1;
  int32_t m_nowColorMode = 1;
};
