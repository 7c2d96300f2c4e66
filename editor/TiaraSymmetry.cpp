#include "editor/TiaraSymmetry.h"

#include <cmath>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "platform/UiKit.h"

void TiaraSymmetry::set(bool on) {
  on_ = on;
  if (on) model().linkMirrors();
  else model().clearTwins();
  if (m_symmetryBtnShape) m_symmetryBtnShape->fill = on ? ui::Theme::gold : ui::Theme::soft;
}

int32_t TiaraSymmetry::twinOf(int32_t itemAddID) const { return canvas_.m_isMain ? model().twinOf(itemAddID) : 0; }

void TiaraSymmetry::mirrorToTwin(int32_t itemAddID) {
  const structJewel* found = model().find(itemAddID);
  if (!found) return;
  const structJewel rec = *found;
  structJewel twin = rec;
  twin.pos.x = 0.0f - rec.pos.x;
  twin.rotate = 0.0f - rec.rotate;  // a mirror turns the other way; 0 stays +0
  mirroring_ = true;
  if (const structJewel* mine = model().find(twinOf(itemAddID))) {
    model().edit(mine->indexPos, twin.rotate, twin.scale, twin.pos, twin.itemColor1);
  } else if (rec.pos.x != 0) {
    // The first move off the centre line brings the twin, unless one already stands there;
    // the moved jewel stays selected.
    if (const structJewel* there = model().unlinkedMirrorOf(rec)) {
      model().link(itemAddID, there->itemAddID);
    } else if (model().full()) {
      canvas_.tellFull();
    } else {
      const pref_jewelItemPanel* sel = canvas_.selected();
      const int32_t selectedID = sel ? sel->m_structJewel.itemAddID : 0;
      const int32_t twinID = canvas_.m_addItemID;
      canvas_.addItem(twin);
      if (model().find(twinID)) model().link(itemAddID, twinID);
      if (pref_jewelItemPanel* sv = canvas_.viewOf(selectedID)) canvas_.setSelect(sv);
    }
  }
  mirroring_ = false;
}

void TiaraSymmetry::dragTo(pref_jewelItemPanel& view) {
  if (!canvas_.m_isMain) return;
  snap(view);
  // The twin follows live; the model takes both when the drag ends.
  if (on_)
    if (pref_jewelItemPanel* t = canvas_.viewOf(twinOf(view.m_structJewel.itemAddID)))
      t->object().position = {0.0f - view.object().position.x, view.object().position.y, 0};
}

void TiaraSymmetry::snap(pref_jewelItemPanel& view) {
  hideGuides();
  // Shift, or Alt where the window manager leaves Alt+drag to the app (many move the window with it).
  if (canvas_.engine().keyMods() & (KMOD_SHIFT | KMOD_ALT)) return;
  Vec3& p = view.object().position;
  const int32_t self = view.m_structJewel.itemAddID, twin = on_ ? twinOf(self) : 0;
  for (const structJewel& e : canvas_.jewels()) {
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

void TiaraSymmetry::hideGuides() {
  show(m_guideCentre, false);
  show(m_guideMirror, false);
}
