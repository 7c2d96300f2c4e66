#pragma once
// Draws one tiara design: three stacked base layers and, above them, a jewel layer holding one
// jewel view per placed jewel. The main canvas (m_isMain) is the editor's working surface and
// writes the design model; secondary canvases only display records.
#include <cstdint>
#include <vector>

#include "app/panels/obj_msgPanel.h"
#include "editor/structJewel.h"
#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Text.h"

class pref_jewelItemPanel;

class obj_tiaraPanel : public Component {
 public:
  static constexpr float SAVE_PRM = 100000.0f;
  static constexpr float SAVE_PRM2 = 100000.0f;

  const char* typeName() const override { return "obj_tiaraPanel"; }
  void awake() override;

  void showPanelSub();
  void showPanel();
  void updateCnt();
  void offWaku();

  Handle<Image> m_img_base1, m_img_base2, m_img_base3;
  Handle<Object> m_base1, m_base2, m_base3;
  Handle<Object> m_Rect_jewePanel;
  Handle<Object> m_moveBtnPanel;
  Handle<Object> m_btnPanelMove;
  Handle<Object> m_zyuuziBtnOn, m_zyuuziBtnOff;
  Handle<Text> m_cntText;
  Handle<obj_msgPanel> m_obj_msgPanel;
  std::vector<structJewel> m_listJewel;
  int32_t m_addItemID = 1;
  bool m_isMain = false;
  bool m_PreisPreSelect = false;
  float m_Prescale = 0;
  float m_Prerotate = 0;
  int32_t m_PreItemID = 0;
  Handle<pref_jewelItemPanel> m_pref_jewelItemPanelSelect;
};
