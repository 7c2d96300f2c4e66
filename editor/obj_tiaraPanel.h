#pragma once
// Draws one tiara design: three stacked base layers and, above them, a jewel layer holding one
// jewel view per placed jewel. The main canvas (m_isMain) is the editor's working surface and
// writes the design model; secondary canvases only display records and never write the
// model's flags or count.
//
// Besides the model, each canvas keeps m_listJewel, the records of the jewels it shows, in
// drawing order. Saving and uploading read the jewels from this list.
#include <cstdint>
#include <vector>

#include "app/panels/obj_msgPanel.h"
#include "editor/structJewel.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Text.h"

class pref_jewelItemPanel;

class obj_tiaraPanel : public Component, public KeyTarget {
 public:
  static constexpr float SAVE_PRM = 100000.0f;
  static constexpr float SAVE_PRM2 = 100000.0f;

  const char* typeName() const override { return "obj_tiaraPanel"; }
  void awake() override;

  // Draws the base layers from the model; rebuilds the jewel views from the model when the
  // list is empty.
  void showPanelSub();
  // Draws the three base layers: layer 1 always, layers 2 and 3 as the colour type says.
  void drawBase(int32_t baseID, int32_t colorType, Color c1, Color c2, Color c3);
  void showPanel();
  void updateCnt();
  void addJewel(int32_t itemID, int32_t itemColortype, float defaultscale, Color in_Color);
  void addItem(structJewel in_structJewel);
  void setSelect(pref_jewelItemPanel* in_pref_jewelItemPanel);
  void offWaku();
  void jewelInfoChg(int32_t index, float rotate, float sacle, Vec2 pos, Color in_color, int32_t itemAddID);
  void onDellItem(int32_t itemIndex, pref_jewelItemPanel* in_pref_jewelItemPanel);
  void delAllJW();
  void delAllJWSub();
  void delAllJWSub2();
  void forgetRememberedScale();
  void doColor(Color in_Color);

  // Move-button panel.
  void onmoveBtnPanel();
  void offmoveBtnPanel();
  void onzyuuziBtn();
  void offzyuuziBtn();
  void onzoomBtn();
  void onpannBtn();
  void onupBtn();
  void ondownBtn();
  void onLeftBtn();
  void onRightBtn();
  void onLRoBtn();
  void onRRoBtn();
  void onDelBtn();

  // Makes a new jewel view from the template as the last child of the jewel layer. Its
  // selection frame starts on, as the template has it; showObj names it "jewel_slot<slot>".
  // On a secondary canvas the view takes no touches.
  pref_jewelItemPanel& makeJewelView();
  // While locked (preview mode) no jewel can be selected, moved, nudged, scaled, turned, tinted
  // or deleted, by touch or by key; the design view may still be turned as a whole.
  void setEditLocked(bool locked);
  bool editLocked() const { return m_editLocked; }
  // Brings back the jewel views after a deletion, before anything reads the list (saving and
  // uploading read the jewels from it): inside the tenth of a second after a deletion it is empty.
  void ensureJewelViews();
  pref_jewelItemPanel* selected() const;

  // Desktop keys on the main canvas: Delete, arrows, + and -, [ and ]. They go to the selected
  // jewel; without one, or while a panel covers it, they are left to others.
  bool keyDown(SDL_Keycode key) override;

  Handle<Image> m_img_base1, m_img_base2, m_img_base3;
  Handle<Object> m_base1, m_base2, m_base3;
  Handle<Object> m_Rect_jewePanel;
  Handle<pref_jewelItemPanel> m_pref_jewelItemPanelSelect;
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

 private:
  bool m_editLocked = false;
  // Second half of showPanelSub: when the list is empty, a view for every slot in use.
  void rebuildJewelViews();
};
