// The main canvas's duplicate and drawing order (obj_tiaraPanel.h).
#include <algorithm>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"

void obj_tiaraPanel::onDuplicateBtn() {
  pref_jewelItemPanel* s = selected();
  if (!s || m_editLocked) return;
  const structJewel* rec = m_isMain ? model().find(s->m_structJewel.itemAddID) : nullptr;
  if (!rec) return;
  if (model().full()) {
    tellFull();
    return;
  }
  structJewel copy = *rec;
  // A little down and to the right, or the other way where that would leave the nudge box, so
  // the copy is never dropped on the delete zone.
  constexpr float kOffset = 40;
  copy.pos.x += copy.pos.x + kOffset < pref_jewelItemPanel::PosMaxX ? kOffset : -kOffset;
  copy.pos.y += copy.pos.y - kOffset > -pref_jewelItemPanel::PosMaxY ? -kOffset : kOffset;
  addItem(copy);
}

int32_t obj_tiaraPanel::selectedIndexInList() const {
  const pref_jewelItemPanel* s = selected();
  if (!s) return -1;
  const std::vector<structJewel> list = jewels();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].itemAddID == s->m_structJewel.itemAddID) return int32_t(i);
  return -1;
}

void obj_tiaraPanel::onForwardBtn() { moveInOrder(selectedIndexInList() + 1); }
void obj_tiaraPanel::onBackwardBtn() { moveInOrder(selectedIndexInList() - 1); }
void obj_tiaraPanel::onFrontBtn() { moveInOrder(model().count() - 1); }
void obj_tiaraPanel::onToBackBtn() { moveInOrder(0); }

void obj_tiaraPanel::moveInOrder(int32_t to) {
  if (m_editLocked || !m_isMain) return;
  ensureJewelViews();
  const int32_t from = selectedIndexInList();
  if (from < 0) return;
  to = std::clamp(to, 0, model().count() - 1);
  if (to == from) return;
  noteEdit(DesignHistory::Kind::Single);
  const int32_t id = selected()->m_structJewel.itemAddID;
  model().move(from, to);  // the views are made again in the new order
  if (pref_jewelItemPanel* v = viewOf(id)) setSelect(v);
}
