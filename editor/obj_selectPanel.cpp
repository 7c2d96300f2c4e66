#include "editor/obj_selectPanel.h"

#include <string>

#include "editor/util_ItemInfo.h"

void obj_selectPanel::awake() {
  op("showPanel", [this] { showPanel(); });
  op("hidePanel", [this] { hidePanel(); });
}

void obj_selectPanel::start() {
  if (m_obj_tiaraPanel) {
    m_obj_tiaraPanel->showPanelSub();
    m_obj_tiaraPanel->updateCnt();
  }
}

void obj_selectPanel::showPanel() {
  if (m_cntText)
    m_cntText->setText(std::to_string(util_ItemInfo::m_nowItemCnt) + " / " + std::to_string(util_ItemInfo::MAXItemCnt));
  object().setActive(true);
}

void obj_selectPanel::hidePanel() { object().setActive(false); }
