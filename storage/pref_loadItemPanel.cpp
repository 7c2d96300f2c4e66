/*
 * Draws one saved design on its own canvas and passes taps back to the list that filled it, so
 * showItem has to come before onSelect or onDelItem can have an effect.
 */
#include "storage/pref_loadItemPanel.h"

#include "platform/Object.h"
#include "storage/DesignRecord.h"
#include "storage/obj_selectDataPanel.h"

void pref_loadItemPanel::awake() {
  op("onSelect", [this] { onSelect(); });
  op("onDelItem", [this] { onDelItem(); });
  op("hideItem", [this] { hideItem(); });
}

void pref_loadItemPanel::showItem(int32_t in_index, const saveItemInfo& in_saveItemInfo,
                                  obj_selectDataPanel* in_obj_selectDataPanel) {
  // This is the save slot, not the entry's place in the list; onDelItem returns it unchanged.
  m_index = in_index;
  // Without a list the handle stays empty, and both tap operations do nothing.
  m_obj_selectDataPanel =
      in_obj_selectDataPanel ? in_obj_selectDataPanel->handleAs<obj_selectDataPanel>() : Handle<obj_selectDataPanel>{};
  m_saveItemInfo = in_saveItemInfo;
  if (m_obj_tiaraPanel) setSaveData(*m_obj_tiaraPanel, m_saveItemInfo);
  object().setActive(true);
}

void pref_loadItemPanel::hideItem() {
  object().setActive(false);
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->delAllJWSub();
}

void pref_loadItemPanel::onSelect() {
  if (m_obj_selectDataPanel) m_obj_selectDataPanel->selectItem(m_saveItemInfo);
}

void pref_loadItemPanel::onDelItem() {
  if (m_obj_selectDataPanel) m_obj_selectDataPanel->delItem(m_index);
}
