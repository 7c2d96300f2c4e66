/*
 * Drives the editor's two palettes, one for the base and one for jewels, with m_selectMode saying
 * which is active and m_nowColorMode which colour button is being edited. Palette presses arrive
 * in doSelect and picker changes in doColorPick; both pass the change to the design model or the
 * main canvas, then refresh that canvas. The buttons are redrawn from the values in util_ItemInfo,
 * so the model must be changed before setColorBtn and setBtnColor run. When a whole design is
 * replaced, the model's listener runs designRestored to bring the controls back in step.
 */
#include "editor/obj_selectPanel.h"

#include <string>

#include "common/util/util.h"
#include "editor/DesignModel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/Engine.h"

using M = util_ItemInfo;

namespace {
// An empty handle is skipped, so callers need not check whether the layout supplied a button.
void tint(const Handle<Image>& img, Color c) {
  if (img) img->tint = c;
}
}  // namespace

void obj_selectPanel::awake() {
  const std::pair<const char*, void (obj_selectPanel::*)()> ops[] = {
      {"showPanel", &obj_selectPanel::showPanel},         {"hidePanel", &obj_selectPanel::hidePanel},
      {"offSelectWaku", &obj_selectPanel::offSelectWaku}, {"setColorBtn", &obj_selectPanel::setColorBtn},
      {"setBtnColor", &obj_selectPanel::setBtnColor},     {"doColorPick", &obj_selectPanel::doColorPick},
      {"onColorBtn1", &obj_selectPanel::onColorBtn1},     {"onColorBtn2", &obj_selectPanel::onColorBtn2},
      {"onColorBtn3", &obj_selectPanel::onColorBtn3},     {"onNextBtn", &obj_selectPanel::onNextBtn},
      {"onBackBtn", &obj_selectPanel::onBackBtn},         {"onzoomBtn", &obj_selectPanel::onzoomBtn},
      {"onpannBtn", &obj_selectPanel::onpannBtn},         {"onupBtn", &obj_selectPanel::onupBtn},
      {"ondownBtn", &obj_selectPanel::ondownBtn},
  };
  memberOps(this, ops);
}

void obj_selectPanel::start() {
  // A design put in whole (a load, a download, a restore, a step of the history) brings its
  // base and colour buttons along.
  DesignModel::current().listen(handleAs<Component>(), [this](const DesignChange& c) {
    if (c.kind == DesignChange::Kind::Replaced) designRestored();
  });
  // Selecting the current base again sets its highlight, colour buttons and tints in one pass; the
  // scale is used only for jewels.
  doSelect(M::g_baseID, 1, M::g_basecolorType, 1.0f);
  if (m_colorPicker) {
    m_colorPicker->onChange = [this] { doColorPick(); };
    m_colorPicker->replaced = [this] { return colourToReplace(); };
  }
}

std::optional<Color> obj_selectPanel::colourToReplace() const {
  if (m_selectMode == MODE_JEWEL) {
    // The selected jewel's tint, or without one the colour that new jewels get.
    if (pref_jewelItemPanel* j = m_obj_tiaraPanel ? m_obj_tiaraPanel->selected() : nullptr; j && j->m_itemImg)
      return j->m_itemImg->tint;
    if (m_img_colorBtn1) return m_img_colorBtn1->tint;
    return std::nullopt;
  }
  // Any mode other than 2 or 3 falls back to button 1.
  const Handle<Image>& button = m_nowColorMode == 3   ? m_img_colorBtn3
                                : m_nowColorMode == 2 ? m_img_colorBtn2
                                                      : m_img_colorBtn1;
  if (button) return button->tint;
  return std::nullopt;
}

void obj_selectPanel::showPanel() {
  if (m_cntText) m_cntText->setText(std::to_string(M::m_nowItemCnt) + " / " + std::to_string(M::MAXItemCnt));
  object().setActive(true);
}

void obj_selectPanel::hidePanel() { object().setActive(false); }

// Old highlights are cleared first and the buttons redrawn last, after the new base is in the
// model. An itemType other than 1 or 10 places nothing but still resets and redraws the controls.
void obj_selectPanel::doSelect(int32_t itemID, int32_t itemType, int32_t itemColortype, float defaultscale) {
  offSelectWaku();
  if (itemType == 10) {
    const Color c = m_img_colorBtn1 ? m_img_colorBtn1->tint : M::g_jewelColor1;
    if (m_obj_tiaraPanel) m_obj_tiaraPanel->addJewel(itemID, itemColortype, defaultscale, c);
  } else if (itemType == 1) {
    // Noted before setBase, so the history step comes ahead of the change it covers.
    if (m_obj_tiaraPanel) m_obj_tiaraPanel->noteEdit(DesignHistory::Kind::Single);
    DesignModel::current().setBase(itemID, itemColortype);
    for (auto& b : m_pref_selectItembaseArr)
      if (b && b->m_itemID == itemID) b->setSelect(true);
  }
  m_ColorMode = itemColortype;
  m_nowColorMode = 1;
  setColorBtn();
  if (m_obj_tiaraPanel) {
    m_obj_tiaraPanel->showPanelSub();
    m_obj_tiaraPanel->updateCnt();
  }
  setBtnColor();
  engine().releaseUnusedAssets();
}

// Base highlights are touched only in base mode, so pressing a jewel leaves the base's mark alone.
void obj_selectPanel::offSelectWaku() {
  if (m_selectMode != MODE_BASE) return;
  for (auto& b : m_pref_selectItembaseArr)
    if (b) b->setSelect(false);
}

// Hides everything optional first, so the result does not depend on what was shown before. With a
// base of 2 colours, button 2 appears and button 3 stays hidden; jewels have one colour, so
// neither appears.
void obj_selectPanel::setColorBtn() {
  show(m_colorBtn2, false);
  show(m_colorBtn3, false);
  show(m_colorBtnWaku1, false);
  show(m_colorBtnWaku2, false);
  show(m_colorBtnWaku3, false);
  if (m_selectMode == MODE_BASE) {
    m_ColorMode = M::g_basecolorType;
    if (m_ColorMode >= 2) show(m_colorBtn2, true);
    if (m_ColorMode >= 3) show(m_colorBtn3, true);
  } else {
    m_ColorMode = 1;
  }
  if (m_nowColorMode == 1) show(m_colorBtnWaku1, true);
  else if (m_nowColorMode == 2) show(m_colorBtnWaku2, true);
  else if (m_nowColorMode == 3) show(m_colorBtnWaku3, true);
}

// Button 1 serves both palettes, so its tint has to be set again after each switch of mode.
void obj_selectPanel::setBtnColor() {
  if (m_selectMode == MODE_JEWEL) {
    tint(m_img_colorBtn1, M::g_jewelColor1);
  } else if (m_selectMode == MODE_BASE) {
    tint(m_img_colorBtn1, M::g_baseColor1);
    tint(m_img_colorBtn2, M::g_baseColor2);
    tint(m_img_colorBtn3, M::g_baseColor3);
  }
}

void obj_selectPanel::doColorPick() {
  if (!m_colorPicker) return;
  const Color c = m_colorPicker->color();
  if (m_nowColorMode == 1) tint(m_img_colorBtn1, c);
  else if (m_nowColorMode == 2) tint(m_img_colorBtn2, c);
  else if (m_nowColorMode == 3) tint(m_img_colorBtn3, c);
  if (m_selectMode == MODE_JEWEL) {
    // Kept beyond the button's tint, because setBtnColor paints button 1 from this value whenever
    // the jewel palette is refreshed.
    M::g_jewelColor1 = c;
    if (m_obj_tiaraPanel) m_obj_tiaraPanel->doColor(c);
  } else if (m_selectMode == MODE_BASE) {
    // Each base colour has its own history kind, and the step is noted before the model takes the
    // colour.
    if (m_obj_tiaraPanel && m_nowColorMode >= 1 && m_nowColorMode <= 3)
      m_obj_tiaraPanel->noteEdit(m_nowColorMode == 1   ? DesignHistory::Kind::BaseColor1
                                 : m_nowColorMode == 2 ? DesignHistory::Kind::BaseColor2
                                                       : DesignHistory::Kind::BaseColor3);
    DesignModel::current().setBaseColor(m_nowColorMode, c);
  }
  if (m_obj_tiaraPanel) {
    m_obj_tiaraPanel->showPanelSub();
    m_obj_tiaraPanel->updateCnt();
  }
}

// In jewel mode only the tint is refreshed here; the base highlight catches up when onBackBtn
// selects the base again.
void obj_selectPanel::designRestored() {
  if (m_selectMode == MODE_BASE) {
    offSelectWaku();
    for (auto& b : m_pref_selectItembaseArr)
      if (b && b->m_itemID == M::g_baseID) b->setSelect(true);
    // The restored base may have fewer colours: if button 3 was being edited and the new base has
    // 2, editing returns to button 1.
    if (m_nowColorMode > M::g_basecolorType) m_nowColorMode = 1;
    setColorBtn();
  }
  setBtnColor();
}

void obj_selectPanel::onColorBtn1() {
  m_nowColorMode = 1;
  setColorBtn();
}
void obj_selectPanel::onColorBtn2() {
  m_nowColorMode = 2;
  setColorBtn();
}
void obj_selectPanel::onColorBtn3() {
  m_nowColorMode = 3;
  setColorBtn();
}

void obj_selectPanel::resetModeControls() {
  show(m_baseScrollView, false);
  show(m_jewelScrollView, false);
  show(m_Indicatorcc, true);
  for (auto* o : {&m_backBtn, &m_nextBtn, &m_previewBtn, &m_zoomBtn, &m_pannBtn, &m_upBtn, &m_downBtn}) show(*o, false);
  m_nowColorMode = 1;
}

void obj_selectPanel::onNextBtn() {
  engine().releaseUnusedAssets();
  util::showAppXLog("onNextBtn");
  resetModeControls();
  if (m_selectMode == MODE_BASE) {
    m_selectMode = MODE_JEWEL;
    show(m_jewelScrollView, true);
    show(m_backBtn, true);
    show(m_previewBtn, true);
    // Undoes the indicator that resetModeControls has just shown; the jewel palette goes without
    // it.
    show(m_Indicatorcc, false);
  }
  setBtnColor();
  show(m_moveBtnPanel, false);
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->offWaku();
}

void obj_selectPanel::onBackBtn() {
  engine().releaseUnusedAssets();
  util::showAppXLog("onBackBtn");
  resetModeControls();
  if (m_selectMode == MODE_JEWEL) {
    // The mode must change before doSelect, since offSelectWaku and setColorBtn both act on it.
    m_selectMode = MODE_BASE;
    doSelect(M::g_baseID, 1, M::g_basecolorType, 1.0f);
    show(m_baseScrollView, true);
    show(m_nextBtn, true);
  }
  setBtnColor();
  show(m_moveBtnPanel, false);
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->offWaku();
}
