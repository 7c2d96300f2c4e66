// The main canvas's symmetry, snapping and dragging (obj_tiaraPanel.h).
#include <cmath>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/UiKit.h"

void obj_tiaraPanel::dragBegan(pref_jewelItemPanel& view) {
  if (DesignHistory* h = history()) h->beginGesture();
  dragMoved(view);
}

void obj_tiaraPanel::dragMoved(pref_jewelItemPanel& view) {
  if (!m_isMain) return;
  snap(view);
  // The twin follows live; the model takes both when the drag ends.
  if (m_symmetry)
    if (pref_jewelItemPanel* t = viewOf(twinOf(view.m_structJewel.itemAddID)))
      t->object().position = {0.0f - view.object().position.x, view.object().position.y, 0};
  if (!m_deleteZone) return;
  m_deleteZone->setActive(true);
  const bool lit = view.object().position.y < kDeleteBelowY;
  if (m_deleteZoneShape)
    m_deleteZoneShape->fill = lit ? Color{0.86f, 0.18f, 0.26f, 0.55f} : Color{0.86f, 0.18f, 0.26f, 0.18f};
}

void obj_tiaraPanel::dragEnded(bool deleted) {
  if (m_deleteZone) m_deleteZone->setActive(false);
  hideGuides();
  if (DesignHistory* h = history()) h->endGesture();
  if (deleted && m_undoNotice)
    m_undoNotice->openNotice("Jewel deleted", [c = handleAs<obj_tiaraPanel>()] {
      if (c) c->onUndoBtn();
    });
}

void obj_tiaraPanel::onSymmetryBtn() { setSymmetry(!m_symmetry); }

void obj_tiaraPanel::setSymmetry(bool on) {
  m_symmetry = on;
  if (on) model().linkMirrors();
  else model().clearTwins();
  if (m_symmetryBtnShape) m_symmetryBtnShape->fill = on ? ui::Theme::gold : ui::Theme::soft;
}

int32_t obj_tiaraPanel::twinOf(int32_t itemAddID) const { return m_isMain ? model().twinOf(itemAddID) : 0; }

void obj_tiaraPanel::mirrorToTwin(int32_t itemAddID) {
  const structJewel* found = model().find(itemAddID);
  if (!found) return;
  const structJewel rec = *found;
  structJewel twin = rec;
  twin.pos.x = 0.0f - rec.pos.x;
  twin.rotate = 0.0f - rec.rotate;  // a mirror turns the other way; 0 stays +0
  m_mirroring = true;
  if (const structJewel* mine = model().find(twinOf(itemAddID))) {
    model().edit(mine->indexPos, twin.rotate, twin.scale, twin.pos, twin.itemColor1);
  } else if (rec.pos.x != 0) {
    // The first move off the centre line brings the twin, unless one already stands there;
    // the moved jewel stays selected.
    if (const structJewel* there = model().unlinkedMirrorOf(rec)) {
      model().link(itemAddID, there->itemAddID);
    } else if (model().full()) {
      tellFull();
    } else {
      const int32_t selectedID = selected() ? selected()->m_structJewel.itemAddID : 0;
      const int32_t twinID = m_addItemID;
      addItem(twin);
      if (model().find(twinID)) model().link(itemAddID, twinID);
      if (pref_jewelItemPanel* sv = viewOf(selectedID)) setSelect(sv);
    }
  }
  m_mirroring = false;
}

void obj_tiaraPanel::snap(pref_jewelItemPanel& view) {
  hideGuides();
  // Shift, or Alt where the window manager leaves Alt+drag to the app (many move the window with it).
  if (engine().keyMods() & (KMOD_SHIFT | KMOD_ALT)) return;
  Vec3& p = view.object().position;
  const int32_t self = view.m_structJewel.itemAddID, twin = m_symmetry ? twinOf(self) : 0;
  for (const structJewel& e : jewels()) {
    if (e.itemAddID == self || e.itemAddID == twin) continue;
    const Vec2 m{0.0f - e.pos.x, e.pos.y};
    if (std::fabs(p.x - m.x) <= kSnapDistance && std::fabs(p.y - m.y) <= kSnapDistance && m.x != e.pos.x) {
      p.x = m.x;
      p.y = m.y;
      if (m_guideMirror) {
        m_guideMirror->position = {0, m.y, 0};
        m_guideMirror->size.x = std::fabs(m.x - e.pos.x);
        m_guideMirror->setActive(true);
      }
      show(m_guideCentre, true);
      return;
    }
  }
  if (std::fabs(p.x) <= kSnapDistance) {
    p.x = 0;
    show(m_guideCentre, true);
  }
}

void obj_tiaraPanel::hideGuides() {
  show(m_guideCentre, false);
  show(m_guideMirror, false);
}
