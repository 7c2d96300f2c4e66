#pragma once
// The lower control area of the editor: the base palette (base and up to three base colours)
// and the jewel palette (jewels to place and their colour). Colour changes and palette presses
// are shown on the main canvas at once.
#include <cstdint>
#include <optional>
#include <vector>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_selectItemPanel.h"
#include "platform/ColorPicker.h"
#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Text.h"

class obj_selectPanel : public Component {
 public:
  static constexpr int32_t m_selectItembaseCnt = 15;
  static constexpr int32_t m_selectItemJWCnt = 86;
  static constexpr int32_t MODE_BASE = 1;
  static constexpr int32_t MODE_JEWEL = 10;

  const char* typeName() const override { return "obj_selectPanel"; }
  void awake() override;
  void start() override;
  // What the picker's next change will recolour: the selected jewel, new jewels, or the chosen
  // colour button of the base.
  std::optional<Color> colourToReplace() const;
  void showPanel();
  void hidePanel();

  // A palette press: a jewel (type 10) is placed on the main canvas, a base (type 1) becomes
  // the current base. Either way the colour buttons return to button 1 and the canvas redraws.
  void doSelect(int32_t itemID, int32_t itemType, int32_t itemColortype, float defaultscale);
  void offSelectWaku();
  void setColorBtn();
  void setBtnColor();
  // Takes the picker's colour into the colour button being edited and the design.
  void doColorPick();
  // After the design was put in whole (a load, a download, a restore, an undo or redo): the
  // base highlight, the colour buttons and their tints follow the model; the picker keeps its
  // colour.
  void designRestored();
  void onColorBtn1();
  void onColorBtn2();
  void onColorBtn3();
  void onNextBtn();
  void onBackBtn();
  // Buttons without function.
  void onzoomBtn() {}
  void onpannBtn() {}
  void onupBtn() {}
  void ondownBtn() {}

  // Palette buttons, as the layout made them from the catalogue.
  std::vector<Handle<pref_selectItemPanel>> m_pref_selectItembaseArr;
  std::vector<Handle<pref_selectItemPanel>> m_pref_selectItemJWArr;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<Image> m_img_colorBtn1, m_img_colorBtn2, m_img_colorBtn3;
  Handle<Object> m_colorBtn1, m_colorBtn2, m_colorBtn3;
  Handle<Object> m_colorBtnWaku1, m_colorBtnWaku2, m_colorBtnWaku3;
  Handle<Object> m_zoomBtn, m_pannBtn, m_upBtn, m_downBtn;
  Handle<Object> m_backBtn;
  Handle<Object> m_nextBtn;
  Handle<Object> m_previewBtn;
  Handle<Object> m_baseScrollView;
  Handle<Object> m_jewelScrollView;
  Handle<Object> m_Indicatorcc;
  Handle<Text> m_cntText;
  int32_t m_selectMode = MODE_BASE;
  int32_t m_ColorMode = 1;
  int32_t m_nowColorMode = 1;
  Handle<ColorPicker> m_colorPicker;
  Handle<Object> m_moveBtnPanel;

 private:
  // Hides both lists, shows the indicator and hides the mode buttons: the common first step of
  // both palette switches.
  void resetModeControls();
};
