/*
 * Converts between the editor's live design and the plain design a room exchanges, in both
 * directions. Reading walks the model and the background panel. Writing compares the wanted design
 * with what is there, bit for bit, and calls the model just where they differ. It goes through
 * background, base, removals and edits, additions, drawing order and selection, and the later
 * steps build on the earlier ones: the order check needs the jewel list as the removals and
 * additions left it.
 */
#include "room/RoomEditor.h"

#include <cstring>
#include <unordered_map>

#include "editor/DesignModel.h"
#include "editor/pref_jewelItemPanel.h"

namespace {
RoomColour room(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Color editor(const RoomColour& c) { return {c[0], c[1], c[2], c[3]}; }
// NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared, -0 included
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const Color& a, const Color& b) {
  return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}

// The slot, indexPos, is not carried over, so two editors may hold one jewel in different slots
// and still agree on the design.
RoomJewel room(const structJewel& j) {
  RoomJewel r;
  r.id = j.itemAddID;
  r.part = j.itemID;
  r.ct = j.itemColortype;
  r.s = j.scale;
  r.x = j.pos.x;
  r.y = j.pos.y;
  r.r = j.rotate;
  r.c1 = room(j.itemColor1);
  r.c2 = room(j.itemColor2);
  return r;
}

// The slot stays at its default here; showRoomDesign fills it in when the jewels go in whole.
structJewel editor(const RoomJewel& r) {
  structJewel j;
  j.itemAddID = r.id;
  j.itemID = r.part;
  j.itemColortype = r.ct;
  j.scale = r.s;
  j.pos = {r.x, r.y};
  j.rotate = r.r;
  j.itemColor1 = editor(r.c1);
  j.itemColor2 = editor(r.c2);
  return j;
}
}  // namespace

RoomDesign editorRoomDesign(const obj_backColorPanel* back) {
  const DesignModel& model = DesignModel::current();
  RoomDesign d;
  const DesignBase b = model.base();
  d.base = {b.id, b.colorType, room(b.c1), room(b.c2), room(b.c3)};
  if (back) {
    const DesignState::Back layers = back->layers();
    d.back = {room(layers.colour), room(layers.pattern), layers.patternID};
  }
  for (const structJewel& j : model.jewels()) d.jewels.push_back(room(j));
  return d;
}

void showRoomDesign(obj_tiaraPanel& canvas, obj_backColorPanel* back, const RoomDesign& target) {
  DesignModel& model = DesignModel::current();
  DesignHistory* history = canvas.history();
  if (history) history->suspend();
  const pref_jewelItemPanel* sel = canvas.selected();
  // Noted before the first write, because the views can vanish on the way and the selection with
  // them; 0 stands for none.
  const int32_t selectedId = sel ? sel->m_structJewel.itemAddID : 0;

  if (back) {
    const DesignState::Back now = back->layers();
    const DesignState::Back want{editor(target.back.colour), editor(target.back.pattern), target.back.patternID};
    if (!same(now.colour, want.colour) || !same(now.pattern, want.pattern) || now.patternID != want.patternID) {
      back->restoreLayers(want);
      back->m_nowPtnID = want.patternID;  // 0 too: the room has not chosen one
    }
  }
  const DesignBase base = model.base();
  if (base.id != target.base.id || base.colorType != target.base.ct) model.setBase(target.base.id, target.base.ct);
  const Color* colours[] = {&base.c1, &base.c2, &base.c3};
  const RoomColour* wanted[] = {&target.base.c1, &target.base.c2, &target.base.c3};
  for (int w = 0; w < 3; ++w)
    if (!same(*colours[w], editor(*wanted[w]))) model.setBaseColor(w + 1, editor(*wanted[w]));

  // The pointers lead into target.jewels, which stays unchanged throughout.
  std::unordered_map<int32_t, const RoomJewel*> want;
  for (const RoomJewel& j : target.jewels) want[j.id] = &j;
  bool whole = false;  // a change the model has no write of its own for: the design goes in whole
  for (const structJewel& j : model.jewels()) {
    auto it = want.find(j.itemAddID);
    // An id that now has another part or colour type counts as a different jewel: it is removed
    // here, and the loop over target.jewels then fails to find it in the model and adds it anew.
    if (it == want.end() || it->second->part != j.itemID || it->second->ct != j.itemColortype) {
      model.remove(j.indexPos);
      continue;
    }
    const structJewel w = editor(*it->second);
    // edit() takes no second colour, so a change of it has to wait for the replace() below.
    if (!same(w.itemColor2, j.itemColor2)) whole = true;
    if (!same(w.scale, j.scale) || !same(w.rotate, j.rotate) || !same(w.pos.x, j.pos.x) || !same(w.pos.y, j.pos.y) ||
        !same(w.itemColor1, j.itemColor1))
      model.edit(j.indexPos, w.rotate, w.scale, w.pos, w.itemColor1);
  }
  for (const RoomJewel& r : target.jewels)
    if (!model.find(r.id)) {
      if (model.add(editor(r)) < 0) continue;  // the editor holds as many as the room; never full here
      if (pref_jewelItemPanel* v = canvas.viewOf(r.id)) v->setWaku(false);
    }
  std::vector<structJewel> now = model.jewels();
  // With 1, 2, 3 in the editor and 1, 3, 2 wanted, the sizes agree but the second place holds 2
  // instead of 3, so the jewels go in whole.
  bool ordered = now.size() == target.jewels.size();
  for (size_t i = 0; ordered && i < now.size(); ++i) ordered = now[i].itemAddID == target.jewels[i].id;
  if (whole || !ordered) {
    std::unordered_map<int32_t, int32_t> slotOf;
    // Each jewel keeps the slot it has now; what changes is its place in the list.
    for (const structJewel& j : now) slotOf[j.itemAddID] = j.indexPos;
    std::vector<structJewel> jewels;
    for (const RoomJewel& r : target.jewels) {
      structJewel j = editor(r);
      j.indexPos = slotOf[r.id];
      jewels.push_back(j);
    }
    // The base is read again to include the writes above, and the twins and remix source go back
    // in as they were.
    model.replace(model.base(), jewels, model.twins(), false, model.remixSource());
  }
  if (selectedId && model.find(selectedId)) {
    // A deletion takes every view away for a moment, the selection with it: the views come
    // back at once so the person's selection stays.
    canvas.ensureJewelViews();
    if (pref_jewelItemPanel* again = canvas.viewOf(selectedId); again && again != canvas.selected())
      canvas.setSelect(again);
  } else if (selectedId) {
    canvas.offWaku();
    show(canvas.m_moveBtnPanel, false);
  }
  canvas.updateCnt();
  if (history) history->resume();
}
