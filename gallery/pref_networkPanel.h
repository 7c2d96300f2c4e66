#pragma once
// One gallery entry: a posted design drawn on the entry's own small canvas, its like count with
// a like button, its download count, a report button and a button that copies the design's
// web link. Its taps go to the gallery panel.
#include <cstdint>

#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "storage/saveItemInfo.h"

class obj_networkPanel;

class pref_networkPanel : public Component {
 public:
  const char* typeName() const override { return "pref_networkPanel"; }
  void awake() override;

  void showItem(int32_t index, const saveItemInfo& in_saveItemInfo);
  // Hides the entry and empties its canvas.
  void hidePanl();
  void onSelectSW();
  // Shows the like at once (count + 1, no like button); the record itself keeps its counts.
  void onGood();
  void onTuuhou();
  void onCopyLink();

  Handle<obj_networkPanel> m_obj_networkPanel;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<Object> m_goodBtn;
  Handle<Text> m_goodCnt;
  Handle<Text> m_dlCnt;
  saveItemInfo m_saveItemInfo;
  int32_t m_index = 0;
};
