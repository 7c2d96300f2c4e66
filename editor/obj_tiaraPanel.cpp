#include "editor/obj_tiaraPanel.h"

#include <string>

#include "editor/util_ItemInfo.h"

void obj_tiaraPanel::awake() {
  op("showPanel", [this] { showPanel(); });
  op("updateCnt", [this] { updateCnt(); });
  op("offWaku", [this] { offWaku(); });
}

void obj_tiaraPanel::showPanelSub() {
  using M = util_ItemInfo;
  if (m_img_base1) m_img_base1->tint = M::g_baseColor1;
  if (m_img_base2) m_img_base2->tint = M::g_baseColor2;
  if (m_img_base3) m_img_base3->tint = M::g_baseColor3;
  if (m_base2) m_base2->setActive(false);
  if (m_base3) m_base3->setActive(false);
  const std::string stem = "tiara/base/" + std::to_string(M::g_baseID);
  if (m_img_base1) m_img_base1->setSprite(stem + "_1");
  if (M::g_basecolorType > 1 && m_img_base2 && m_base2) {
    m_img_base2->setSprite(stem + "_2");
    m_base2->setActive(true);
  }
  if (M::g_basecolorType > 2 && m_img_base3 && m_base3) {
    m_img_base3->setSprite(stem + "_3");
    m_base3->setActive(true);
  }
}

void obj_tiaraPanel::showPanel() {
  showPanelSub();
  updateCnt();
}

void obj_tiaraPanel::updateCnt() {
  if (!m_isMain) return;
  int32_t n = 0;
  for (bool b : util_ItemInfo::g_objsExist) n += b ? 1 : 0;
  util_ItemInfo::m_nowItemCnt = n;
  if (m_cntText) m_cntText->setText(std::to_string(n) + " / " + std::to_string(util_ItemInfo::MAXItemCnt));
}

void obj_tiaraPanel::offWaku() { m_pref_jewelItemPanelSelect = {}; }
bool obj_tiaraPanel::keyDown(SDL_Keycode) { return false; }
