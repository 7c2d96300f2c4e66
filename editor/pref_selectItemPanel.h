#pragma once
// One button of the parts palette: the picture of one base or one jewel with its catalogue
// data. A press hands that data to the selection panel; a base button shows a highlight frame
// while its base is the current one.
#include <cstdint>

#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Object.h"

class obj_selectPanel;

class pref_selectItemPanel : public Component {
 public:
  const char* typeName() const override { return "pref_selectItemPanel"; }
  void awake() override;

  void onBtnPush();
  void setSelect(bool select);

  Handle<Image> m_itemImg;
  Handle<obj_selectPanel> m_obj_selectPanel;
  Handle<Object> m_wakuImg;
  int32_t m_itemType = 0;
  int32_t m_itemID = 0;
  int32_t m_itemColortype = 0;
  float m_defaultscale = 0;
  int32_t m_itemIndex = 0;
};
