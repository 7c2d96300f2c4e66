/*
 * Fills one gallery entry from a design record and hands its taps on to the gallery panel.
 * showItem keeps its own copy of the record, and the tap handlers pass that copy along, so it has
 * to run before a tap can refer to the right design.
 */
#include "gallery/pref_networkPanel.h"

#include <string>

#include "gallery/obj_networkPanel.h"
#include "storage/DesignRecord.h"

void pref_networkPanel::awake() {
  op("onSelectSW", [this] { onSelectSW(); });
  op("onGood", [this] { onGood(); });
  op("onTuuhou", [this] { onTuuhou(); });
  op("onCopyLink", [this] { onCopyLink(); });
  op("hidePanl", [this] { hidePanl(); });
}

void pref_networkPanel::showItem(int32_t index, const saveItemInfo& in_saveItemInfo) {
  m_index = index;
  m_saveItemInfo = in_saveItemInfo;
  if (m_obj_tiaraPanel) setSaveData(*m_obj_tiaraPanel, m_saveItemInfo);
  object().setActive(true);
  if (m_goodCnt) m_goodCnt->setText(std::to_string(m_saveItemInfo.goodCnt));
  // A chkGood other than 0 hides the like button; 0 also brings it back when the entry is reused
  // after onGood hid it.
  if (m_goodBtn) m_goodBtn->setActive(m_saveItemInfo.chkGood == 0);
  if (m_dlCnt) m_dlCnt->setText(std::to_string(m_saveItemInfo.dlcnt));
}

void pref_networkPanel::hidePanl() {
  object().setActive(false);
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->delAllJWSub();
}

void pref_networkPanel::onSelectSW() {
  if (m_obj_networkPanel) m_obj_networkPanel->selectItem(m_saveItemInfo);
}

void pref_networkPanel::onGood() {
  // Widened before adding, so a count of 2147483647 shows as 2147483648 instead of overflowing 32
  // bits.
  if (m_goodCnt) m_goodCnt->setText(std::to_string(int64_t(m_saveItemInfo.goodCnt) + 1));
  if (m_goodBtn) m_goodBtn->setActive(false);
  if (m_obj_networkPanel) m_obj_networkPanel->onGood(m_saveItemInfo);
}

void pref_networkPanel::onTuuhou() {
  if (m_obj_networkPanel) m_obj_networkPanel->showTuuhou(m_saveItemInfo);
}

void pref_networkPanel::onCopyLink() {
  if (m_obj_networkPanel) m_obj_networkPanel->copyLink(m_saveItemInfo);
}
