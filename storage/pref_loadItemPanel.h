#pragma once
// One entry of the save list: the preview of one saved design on the entry's own small
// canvas, a tap area that offers to load it and a delete button. It has no text of its own.
#include <cstdint>

#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "storage/saveItemInfo.h"

class obj_selectDataPanel;

class pref_loadItemPanel : public Component {
 public:
  const char* typeName() const override { return "pref_loadItemPanel"; }
  void awake() override;

  void showItem(int32_t in_index, const saveItemInfo& in_saveItemInfo, obj_selectDataPanel* in_obj_selectDataPanel);
  // Hides the entry and empties its canvas.
  void hideItem();
  void onSelect();
  void onDelItem();

  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<obj_selectDataPanel> m_obj_selectDataPanel;
  saveItemInfo m_saveItemInfo;
  int32_t m_index = 0;
};
