#pragma once
// One pattern button of the background panel. It passes its own pattern id to the panel; its
// rectangle clips the pattern thumbnail inside it.
#include <cstdint>

#include "editor/obj_backColorPanel.h"
#include "platform/Component.h"

class pref_selectBackPtnBtn : public Component {
 public:
  const char* typeName() const override { return "pref_selectBackPtnBtn"; }
  void awake() override;
  bool clipsChildren() const override { return true; }

  void onBtn(int32_t itemID);

  Handle<obj_backColorPanel> obj_colorPanel;
  int32_t m_itemID = 0;  // the id this button passes
};
