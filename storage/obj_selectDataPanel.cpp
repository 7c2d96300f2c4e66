/*
 * Shows the saved designs of the static save table as a list and carries out loading and deleting
 * in two steps. An entry's tap arrives in selectItem or delItem, which only stores the choice and
 * opens a confirmation; selectItem2 and delItem2 then act on what was stored. A confirmed delete
 * saves the table and rebuilds the list, while a confirmed load closes it and enters preview.
 */
#include "storage/obj_selectDataPanel.h"

#include <algorithm>
#include <charconv>

#include "common/util/util.h"
#include "platform/Engine.h"
#include "storage/DesignRecord.h"

void obj_selectDataPanel::awake() {
  op("openPanl", [this] { openPanl(); });
  op("hidePanl", [this] { hidePanl(); });
  op("hideItem", [this] { hideItem(); });
  op("selectItem2", [this] { selectItem2(); });
  op("selectItemClose", [this] { selectItemClose(); });
  opWithArgs("delItem", [this](const OpArgs& a) {
    int32_t index = 0;
    if (a.empty()) return;
    const char* end = a[0].data() + a[0].size();
    // The whole argument must be a number: "3" passes, while "3x" stops before the end and an
    // empty string fails to parse.
    if (auto [p, ec] = std::from_chars(a[0].data(), end, index); ec == std::errc() && p == end) delItem(index);
  });
  op("delItem2", [this] { delItem2(); });
  op("hideKakuninn", [this] { hideKakuninn(); });
}

void obj_selectDataPanel::openPanl() {
  using S = util_SaveData;
  engine().releaseUnusedAssets();
  const int32_t n = std::min(S::g_saveCnt, S::nowMaxSaveCnt);
  hideItem();
  int32_t k = 0;
  for (int32_t s = 0; s < S::MAXSaveCnt; ++s) {
    // Entries fill without gaps while s stays the slot number: with marks 1, 0, 1 and a count of
    // 2, entry 0 shows slot 0 and entry 1 shows slot 2.
    if (k < n && S::g_dataExist[size_t(s)] > 0) {
      if (auto& entry = m_pref_loadItemPanelArr[size_t(k)]) entry->showItem(s, S::g_saveItemInfoArr[size_t(s)], this);
      ++k;
    }
  }
  show(m_nodataText, k == 0);
  object().setActive(true);
}

void obj_selectDataPanel::hidePanl() {
  hideItem();
  object().setActive(false);
  engine().releaseUnusedAssets();
}

void obj_selectDataPanel::hideItem() {
  for (auto& entry : m_pref_loadItemPanelArr)
    if (entry) entry->hideItem();
}

void obj_selectDataPanel::selectItem(const saveItemInfo& in_saveItemInfo) {
  m_load_saveItemInfo = in_saveItemInfo;
  show(m_loadDataKakuninnPanel, true);
}

void obj_selectDataPanel::selectItem2() {
  util::showAppXLog("selectItem2 ");
  show(m_loadDataKakuninnPanel, false);
  // The entries keep their previews until the list is opened again.
  object().setActive(false);
  if (!m_obj_tiaraPanel || !showPanel2(*m_obj_tiaraPanel, m_load_saveItemInfo)) return;  // refused: no preview
  if (m_go_Main)
    if (auto* enter = m_go_Main->findOp("onPREVIEWBtn2")) (*enter)({});
}

void obj_selectDataPanel::selectItemClose() { show(m_loadDataKakuninnPanel, false); }

void obj_selectDataPanel::delItem(int32_t in_index) {
  m_delIndex = in_index;
  show(m_delKakuninPanel, true);
}

void obj_selectDataPanel::delItem2() {
  using S = util_SaveData;
  show(m_delKakuninPanel, false);
  if (m_delIndex < 0 || m_delIndex >= S::MAXSaveCnt) return;
  const size_t slot = size_t(m_delIndex);
  // Saving writes only marked slots, so clearing the mark drops the design from the file. The
  // record itself stays in memory, so setting the mark again undoes a failed delete.
  S::g_dataExist[slot] = 0;
  if (S::saveData()) {
    // Recounted before reopening, because openPanl uses this count to limit the entries it fills.
    S::g_saveCnt = S::countExist(S::nowMaxSaveCnt);
    openPanl();
  } else {
    util::showAppXLog("delItem2 " + S::lastError());
    S::g_dataExist[slot] = 1;
    if (m_obj_msgPanel) m_obj_msgPanel->openPanl("Save failed");
  }
}

void obj_selectDataPanel::hideKakuninn() { show(m_delKakuninPanel, false); }
