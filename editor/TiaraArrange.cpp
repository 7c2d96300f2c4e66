#include "editor/TiaraArrange.h"

#include <algorithm>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"

void TiaraArrange::duplicate() {
  pref_jewelItemPanel* s = canvas_.selected();
  if (!s || canvas_.editLocked()) return;
  const structJewel* rec = canvas_.m_isMain ? model().find(s->m_structJewel.itemAddID) : nullptr;
  if (!rec) return;
  if (model().full()) {
    canvas_.tellFull();
    return;
  }
  structJewel copy = *rec;
  // A little down and to the right, or the other way where that would leave the nudge box, so
  // the copy is never dropped on the delete zone.
  constexpr float kOffset = 40;
  copy.pos.x += copy.pos.x + kOffset < pref_jewelItemPanel::PosMaxX ? kOffset : -kOffset;
  copy.pos.y += copy.pos.y - kOffset > -pref_jewelItemPanel::PosMaxY ? -kOffset : kOffset;
  canvas_.addItem(copy);
}

int32_t TiaraArrange::selectedIndex() const {
  const pref_jewelItemPanel* s = canvas_.selected();
  if (!s) return -1;
  const std::vector<structJewel> list = canvas_.jewels();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].itemAddID == s->m_structJewel.itemAddID) return int32_t(i);
  return -1;
}

void TiaraArrange::forward() { moveInOrder(selectedIndex() + 1); }
void TiaraArrange::backward() { moveInOrder(selectedIndex() - 1); }
void TiaraArrange::toFront() { moveInOrder(model().count() - 1); }
void TiaraArrange::toBack() { moveInOrder(0); }

void TiaraArrange::moveInOrder(int32_t to) {
  if (canvas_.editLocked() || !canvas_.m_isMain) return;
  canvas_.ensureJewelViews();
  const int32_t from = selectedIndex();
  if (from < 0) return;
  to = std::clamp(to, 0, model().count() - 1);
  if (to == from) return;
  canvas_.noteEdit(DesignHistory::Kind::Single);
  const int32_t id = canvas_.selected()->m_structJewel.itemAddID;
  model().move(from, to);  // the views are made again in the new order
  if (pref_jewelItemPanel* v = canvas_.viewOf(id)) canvas_.setSelect(v);
}
