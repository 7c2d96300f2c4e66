/*
 * Registers a press operation that sends this button's stored item data to its selection panel;
 * with no panel set, a press is only logged.
 */
#include "editor/pref_selectItemPanel.h"

#include "common/util/util.h"
#include "editor/obj_selectPanel.h"

void pref_selectItemPanel::awake() {
  op("onBtnPush", [this] { onBtnPush(); });
}

void pref_selectItemPanel::onBtnPush() {
  util::showAppXLog("onBtnPush");
  if (m_obj_selectPanel) m_obj_selectPanel->doSelect(m_itemID, m_itemType, m_itemColortype, m_defaultscale);
}

void pref_selectItemPanel::setSelect(bool select) {
  if (m_wakuImg) m_wakuImg->setActive(select);
}
