#include "editor/obj_tiaraPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/obj_backColorPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/Button.h"
#include "platform/ColorPicker.h"
#include "platform/UiKit.h"
#include "platform/core/TiaraFrame.h"

using M = util_ItemInfo;

void obj_tiaraPanel::awake() {
  const std::pair<const char*, void (obj_tiaraPanel::*)()> ops[] = {
      {"showPanelSub", &obj_tiaraPanel::showPanelSub},
      {"showPanel", &obj_tiaraPanel::showPanel},
      {"updateCnt", &obj_tiaraPanel::updateCnt},
      {"offWaku", &obj_tiaraPanel::offWaku},
      {"delAllJW", &obj_tiaraPanel::delAllJW},
      {"delAllJWSub", &obj_tiaraPanel::delAllJWSub},
      {"delAllJWSub2", &obj_tiaraPanel::delAllJWSub2},
      {"onmoveBtnPanel", &obj_tiaraPanel::onmoveBtnPanel},
      {"offmoveBtnPanel", &obj_tiaraPanel::offmoveBtnPanel},
      {"onzyuuziBtn", &obj_tiaraPanel::onzyuuziBtn},
      {"offzyuuziBtn", &obj_tiaraPanel::offzyuuziBtn},
      {"onzoomBtn", &obj_tiaraPanel::onzoomBtn},
      {"onpannBtn", &obj_tiaraPanel::onpannBtn},
      {"onupBtn", &obj_tiaraPanel::onupBtn},
      {"ondownBtn", &obj_tiaraPanel::ondownBtn},
      {"onLeftBtn", &obj_tiaraPanel::onLeftBtn},
      {"onRightBtn", &obj_tiaraPanel::onRightBtn},
      {"onLRoBtn", &obj_tiaraPanel::onLRoBtn},
      {"onRRoBtn", &obj_tiaraPanel::onRRoBtn},
      {"onDelBtn", &obj_tiaraPanel::onDelBtn},
      {"onUndoBtn", &obj_tiaraPanel::onUndoBtn},
      {"onRedoBtn", &obj_tiaraPanel::onRedoBtn},
      {"onDuplicateBtn", &obj_tiaraPanel::onDuplicateBtn},
      {"onForwardBtn", &obj_tiaraPanel::onForwardBtn},
      {"onBackwardBtn", &obj_tiaraPanel::onBackwardBtn},
      {"onFrontBtn", &obj_tiaraPanel::onFrontBtn},
      {"onToBackBtn", &obj_tiaraPanel::onToBackBtn},
      {"onSymmetryBtn", &obj_tiaraPanel::onSymmetryBtn},
  };
  memberOps(this, ops);
}

void obj_tiaraPanel::drawBase(int32_t baseID, int32_t colorType, Color c1, Color c2, Color c3) {
  if (m_img_base1) m_img_base1->tint = c1;
  if (m_img_base2) m_img_base2->tint = c2;
  if (m_img_base3) m_img_base3->tint = c3;
  if (m_base2) m_base2->setActive(false);
  if (m_base3) m_base3->setActive(false);
  const std::string stem = "tiara/base/" + std::to_string(baseID);
  if (m_img_base1) m_img_base1->setSprite(stem + "_1");
  if (colorType > 1 && m_img_base2 && m_base2) {
    m_img_base2->setSprite(stem + "_2");
    m_base2->setActive(true);
  }
  if (colorType > 2 && m_img_base3 && m_base3) {
    m_img_base3->setSprite(stem + "_3");
    m_base3->setActive(true);
  }
}

void obj_tiaraPanel::showPanelSub() {
  drawBase(M::g_baseID, M::g_basecolorType, M::g_baseColor1, M::g_baseColor2, M::g_baseColor3);
  rebuildJewelViews();
}

void obj_tiaraPanel::rebuildJewelViews() {
  if (!m_listJewel.empty()) return;
  for (int32_t slot = 0; slot < M::MAXItemCnt; ++slot) {
    if (!M::g_objsExist[size_t(slot)]) continue;
    structJewel& rec = M::g_structJewelArr[size_t(slot)];
    pref_jewelItemPanel& view = makeJewelView();
    view.showObj(this, rec, slot);
    view.setWaku(false);
    rec.indexPos = slot;
    m_listJewel.push_back(rec);
  }
}

void obj_tiaraPanel::showPanel() {
  showPanelSub();
  updateCnt();
}

void obj_tiaraPanel::updateCnt() {
  if (!m_isMain) return;
  int32_t n = 0;
  for (bool b : M::g_objsExist) n += b ? 1 : 0;
  M::m_nowItemCnt = n;
  if (m_cntText) m_cntText->setText(std::to_string(n) + " / " + std::to_string(M::MAXItemCnt));
}

void obj_tiaraPanel::addJewel(int32_t itemID, int32_t itemColortype, float defaultscale, Color in_Color) {
  structJewel rec;
  rec.itemID = itemID;
  rec.itemColortype = itemColortype;
  rec.scale = (m_isMain && m_PreisPreSelect && m_PreItemID == itemID) ? m_Prescale : defaultscale;
  rec.pos = {0, 0};
  rec.rotate = 0;
  rec.itemColor1 = in_Color;
  rec.itemColor2 = {0, 0, 0, 0};
  rec.indexPos = 0;
  rec.itemAddID = 0;
  addItem(rec);
}

void obj_tiaraPanel::ensureJewelViews() {
  if (m_isMain) rebuildJewelViews();
}

void obj_tiaraPanel::addItem(structJewel in_structJewel) {
  // The new jewel's list entry would stop a pending rebuild, and the other jewels would have
  // no views.
  ensureJewelViews();
  noteEdit(DesignHistory::Kind::Single);
  int32_t slot = -1;
  if (M::m_nowItemCnt < M::MAXItemCnt)
    for (int32_t i = 0; i < M::MAXItemCnt; ++i)
      if (!M::g_objsExist[size_t(i)]) {
        slot = i;
        break;
      }
  if (slot >= 0) {
    in_structJewel.itemAddID = m_addItemID++;
    in_structJewel.indexPos = slot;
    if (m_isMain) {
      M::g_structJewelArr[size_t(slot)] = in_structJewel;
      M::g_objsExist[size_t(slot)] = true;
    }
    pref_jewelItemPanel& view = makeJewelView();
    view.showObj(this, in_structJewel, slot);
    if (pref_jewelItemPanel* prev = selected()) prev->setWaku(false);
    m_pref_jewelItemPanelSelect = view.handleAs<pref_jewelItemPanel>();
    onmoveBtnPanel();
    m_listJewel.push_back(in_structJewel);
    if (m_symmetry && !m_mirroring && in_structJewel.pos.x != 0) mirrorToTwin(in_structJewel.itemAddID);
  }
  updateCnt();
}

void obj_tiaraPanel::setSelect(pref_jewelItemPanel* in_pref_jewelItemPanel) {
  if (m_editLocked) return;
  if (pref_jewelItemPanel* prev = selected()) prev->setWaku(false);
  m_pref_jewelItemPanelSelect =
      in_pref_jewelItemPanel ? in_pref_jewelItemPanel->handleAs<pref_jewelItemPanel>() : Handle<pref_jewelItemPanel>();
  if (in_pref_jewelItemPanel) in_pref_jewelItemPanel->setWaku(true);
  // The direction pad and the cross toggle keep their state.
  if (m_moveBtnPanel) m_moveBtnPanel->setActive(true);
}

void obj_tiaraPanel::offWaku() {
  if (pref_jewelItemPanel* s = selected()) s->setWaku(false);
  m_pref_jewelItemPanelSelect = {};
}

pref_jewelItemPanel* obj_tiaraPanel::selected() const {
  pref_jewelItemPanel* s = m_pref_jewelItemPanelSelect.get();
  // A view marked for removal no longer counts as selected.
  return (s && !s->object().destroying()) ? s : nullptr;
}

void obj_tiaraPanel::jewelInfoChg(int32_t index, float rotate, float sacle, Vec2 pos, Color in_color,
                                  int32_t itemAddID) {
  // Only the main canvas writes the model: a secondary canvas's slot numbers belong to the
  // record it displays, not to the current design.
  if (m_isMain && index >= 0 && index < M::MAXItemCnt) {
    structJewel& rec = M::g_structJewelArr[size_t(index)];
    rec.scale = sacle;
    rec.rotate = rotate;
    rec.pos = pos;
    rec.itemColor1 = in_color;
  }
  for (structJewel& e : m_listJewel)
    if (e.itemAddID == itemAddID) {
      e.scale = sacle;
      e.rotate = rotate;
      e.pos = pos;
      e.itemColor1 = in_color;
    }
  if (m_isMain && index >= 0 && index < M::MAXItemCnt) {
    m_PreisPreSelect = true;
    m_Prescale = sacle;
    m_Prerotate = rotate;
    m_PreItemID = M::g_structJewelArr[size_t(index)].itemID;
  }
  if (m_isMain && m_symmetry && !m_mirroring) mirrorToTwin(itemAddID);
}

void obj_tiaraPanel::onDellItem(int32_t itemIndex, pref_jewelItemPanel* in_pref_jewelItemPanel) {
  noteEdit(DesignHistory::Kind::Single);
  // Deleting one twin leaves the other, unlinked.
  if (in_pref_jewelItemPanel) unlink(in_pref_jewelItemPanel->m_structJewel.itemAddID);
  if (in_pref_jewelItemPanel && m_pref_jewelItemPanelSelect.is(in_pref_jewelItemPanel))
    m_pref_jewelItemPanelSelect = {};
  if (m_isMain) {
    if (itemIndex >= 0 && itemIndex < M::MAXItemCnt) M::g_objsExist[size_t(itemIndex)] = false;
    updateCnt();
    if (m_moveBtnPanel) m_moveBtnPanel->setActive(false);
  }
  delAllJWSub2();
  after(0.1f, [this] { showPanel(); });
  engine().releaseUnusedAssets();
}

void obj_tiaraPanel::delAllJWSub2() {
  m_listJewel.clear();
  if (m_Rect_jewePanel)
    for (auto& child : m_Rect_jewePanel->children())
      if (!child->destroying() && child->get<pref_jewelItemPanel>()) child->destroy();
  m_pref_jewelItemPanelSelect = {};
}

void obj_tiaraPanel::forgetRememberedScale() {
  // Item id 0 belongs to no jewel, so the remembered scale applies to none until the next edit.
  m_PreisPreSelect = true;
  m_Prescale = 0;
  m_Prerotate = 0;
  m_PreItemID = 0;
}

void obj_tiaraPanel::delAllJWSub() {
  delAllJWSub2();
  forgetRememberedScale();
}

void obj_tiaraPanel::delAllJW() {
  noteEdit(DesignHistory::Kind::Single);
  clearTwins();
  delAllJWSub();
  M::m_nowItemCnt = 0;
  M::g_structJewelArr = {};
  M::g_objsExist = {};
}

void obj_tiaraPanel::doColor(Color in_Color) {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) {
    noteEdit(DesignHistory::Kind::Tint);
    s->doColor(in_Color);
  }
}

// ---- move-button panel ----

void obj_tiaraPanel::onmoveBtnPanel() {
  show(m_moveBtnPanel, true);
  show(m_btnPanelMove, true);
  show(m_zyuuziBtnOn, false);
  show(m_zyuuziBtnOff, true);
}

void obj_tiaraPanel::offmoveBtnPanel() {
  show(m_moveBtnPanel, false);
  show(m_btnPanelMove, false);
  show(m_zyuuziBtnOn, false);
  show(m_zyuuziBtnOff, false);
}

void obj_tiaraPanel::onzyuuziBtn() {
  show(m_btnPanelMove, true);
  show(m_zyuuziBtnOn, false);
  show(m_zyuuziBtnOff, true);
}

void obj_tiaraPanel::offzyuuziBtn() {
  show(m_btnPanelMove, false);
  show(m_zyuuziBtnOn, true);
  show(m_zyuuziBtnOff, false);
}

#define FORWARD(NAME, KIND)                                        \
  void obj_tiaraPanel::NAME() {                                    \
    if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) { \
      noteEdit(DesignHistory::Kind::KIND);                         \
      s->NAME();                                                   \
    }                                                              \
  }
FORWARD(onzoomBtn, Scale)
FORWARD(onpannBtn, Scale)
FORWARD(onupBtn, Nudge)
FORWARD(ondownBtn, Nudge)
FORWARD(onLeftBtn, Nudge)
FORWARD(onRightBtn, Nudge)
FORWARD(onLRoBtn, Turn)
FORWARD(onRRoBtn, Turn)
#undef FORWARD

void obj_tiaraPanel::onDelBtn() {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) s->doDel();
}

void obj_tiaraPanel::setEditLocked(bool locked) {
  m_editLocked = locked;
  if (locked) offWaku();
  if (m_Rect_jewePanel)
    for (auto& child : m_Rect_jewePanel->children())
      if (auto* img = child->get<pref_jewelItemPanel>() ? child->get<Image>() : nullptr)
        img->raycastTarget = m_isMain && !locked;
}

// ---- jewel views ----

pref_jewelItemPanel& obj_tiaraPanel::makeJewelView() {
  Object& parent = m_Rect_jewePanel ? *m_Rect_jewePanel : object();
  Object& o = parent.addChild("jewel_view");  // showObj names it after its slot
  o.size = {TiaraFrame::kJewelSide, TiaraFrame::kJewelSide};
  auto& img = o.add<Image>();
  // Secondary canvases only display a design: their jewels take no touches, so a tap reaches
  // the entry that holds the canvas.
  img.raycastTarget = m_isMain && !m_editLocked;
  img.alphaHitTest = true;
  auto& view = o.add<pref_jewelItemPanel>();
  view.m_itemImg = img.handleAs<Image>();
  o.add<Button>().bind(view.handleAs<Component>(), "onButtonPush");
  Object& waku = ui::picture(o, "m_waku", "ui/selection_frame", {0, 0}, {184, 184}, ui::Theme::gold);
  view.m_waku = waku.handle();
  return view;
}

// ---- desktop keys ----

bool obj_tiaraPanel::keyDown(SDL_Keycode key) {
  if (!m_isMain || m_editLocked) return false;
  const Uint16 mods = engine().keyMods();
  const bool ctrl = (mods & KMOD_CTRL) != 0, shift = (mods & KMOD_SHIFT) != 0;
  if (ctrl && (key == SDLK_z || key == SDLK_y)) {
    if (key == SDLK_y || shift) onRedoBtn();
    else onUndoBtn();
    return true;
  }
  void (obj_tiaraPanel::*fn)() = nullptr;
  if (ctrl && key != SDLK_d) return false;
  switch (key) {
    case SDLK_d:
      fn = &obj_tiaraPanel::onDuplicateBtn;
      break;
    case SDLK_PAGEUP:
      fn = &obj_tiaraPanel::onForwardBtn;
      break;
    case SDLK_PAGEDOWN:
      fn = &obj_tiaraPanel::onBackwardBtn;
      break;
    case SDLK_HOME:
      fn = &obj_tiaraPanel::onFrontBtn;
      break;
    case SDLK_END:
      fn = &obj_tiaraPanel::onToBackBtn;
      break;
    case SDLK_DELETE:
    case SDLK_BACKSPACE:
      fn = &obj_tiaraPanel::onDelBtn;
      break;
    case SDLK_UP:
      fn = &obj_tiaraPanel::onupBtn;
      break;
    case SDLK_DOWN:
      fn = &obj_tiaraPanel::ondownBtn;
      break;
    case SDLK_LEFT:
      fn = &obj_tiaraPanel::onLeftBtn;
      break;
    case SDLK_RIGHT:
      fn = &obj_tiaraPanel::onRightBtn;
      break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      fn = &obj_tiaraPanel::onzoomBtn;
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      fn = &obj_tiaraPanel::onpannBtn;
      break;
    case SDLK_LEFTBRACKET:
      fn = &obj_tiaraPanel::onLRoBtn;
      break;
    case SDLK_RIGHTBRACKET:
      fn = &obj_tiaraPanel::onRRoBtn;
      break;
    default:
      return false;
  }
  if (key == SDLK_d && !ctrl) return false;
  // Without a selected jewel, or while a panel covers it, the key is left to others.
  pref_jewelItemPanel* sel = selected();
  if (!sel) return false;
  // Covered means something outside this canvas takes a tap there (a jewel whose picture is
  // clear at its centre lets the tap fall through to nothing).
  Object* hit = engine().hitTest(sel->object().worldCentre());
  if (hit && !hit->isWithin(&object())) return false;
  (this->*fn)();
  return true;
}

// ---- history ----

DesignHistory* obj_tiaraPanel::history() {
  if (!m_isMain) return nullptr;
  if (!m_history)
    m_history = std::make_unique<DesignHistory>([this] { return captureState(); },
                                                [this](const DesignState& st) { restoreState(st); },
                                                [this] { return engine().time(); });
  return m_history.get();
}

void obj_tiaraPanel::noteEdit(DesignHistory::Kind kind) {
  if (m_mirroring) return;  // a twin's change belongs to the step of the jewel it follows
  // The notice's Undo stands for the edit it told of; after another edit it would undo that one.
  if (m_undoNotice && m_undoNotice->object().activeSelf()) m_undoNotice->hideNotice();
  if (DesignHistory* h = history()) h->noteEdit(kind);
}

DesignState obj_tiaraPanel::captureState() {
  DesignState st;
  st.base = {M::g_baseID, M::g_basecolorType, M::g_baseColor1, M::g_baseColor2, M::g_baseColor3};
  if (m_backPanel) st.back = m_backPanel->layers();
  st.jewels = m_listJewel;
  // Inside the tenth of a second after a deletion the list is empty and the views are yet to
  // come back: they will be the slots in use, in slot order. Reading must not bring them early.
  if (st.jewels.empty())
    for (int32_t slot = 0; slot < M::MAXItemCnt; ++slot)
      if (M::g_objsExist[size_t(slot)]) {
        st.jewels.push_back(M::g_structJewelArr[size_t(slot)]);
        st.jewels.back().indexPos = slot;
      }
  return st;
}

void obj_tiaraPanel::showListViews() {
  for (const structJewel& rec : m_listJewel) {
    pref_jewelItemPanel& view = makeJewelView();
    view.showObj(this, rec, rec.indexPos);
    view.setWaku(false);
  }
}

void obj_tiaraPanel::restoreState(const DesignState& st) {
  const pref_jewelItemPanel* sel = selected();
  const int32_t selectedID = sel ? sel->m_structJewel.itemAddID : 0;
  M::g_baseID = st.base.id;
  M::g_basecolorType = st.base.colorType;
  M::g_baseColor1 = st.base.c1;
  M::g_baseColor2 = st.base.c2;
  M::g_baseColor3 = st.base.c3;
  if (m_backPanel) m_backPanel->restoreLayers(st.back);
  delAllJWSub2();
  M::g_objsExist.fill(false);
  for (const structJewel& rec : st.jewels) {
    M::g_objsExist[size_t(rec.indexPos)] = true;
    M::g_structJewelArr[size_t(rec.indexPos)] = rec;
  }
  m_listJewel = st.jewels;
  showListViews();
  drawBase(M::g_baseID, M::g_basecolorType, M::g_baseColor1, M::g_baseColor2, M::g_baseColor3);
  updateCnt();
  pref_jewelItemPanel* again = nullptr;
  if (selectedID && m_Rect_jewePanel)
    for (auto& child : m_Rect_jewePanel->children())
      if (auto* v = child->destroying() ? nullptr : child->get<pref_jewelItemPanel>())
        if (v->m_structJewel.itemAddID == selectedID) again = v;
  if (again) setSelect(again);
  else show(m_moveBtnPanel, false);
  if (m_onRestored) m_onRestored();
}

void obj_tiaraPanel::onUndoBtn() {
  if (m_editLocked) return;
  if (DesignHistory* h = history()) h->undo();
}

void obj_tiaraPanel::onRedoBtn() {
  if (m_editLocked) return;
  if (DesignHistory* h = history()) h->redo();
}

// ---- duplicate and layer order ----

void obj_tiaraPanel::onDuplicateBtn() {
  pref_jewelItemPanel* s = selected();
  if (!s || m_editLocked) return;
  const int32_t at = selectedIndexInList();
  if (at < 0) return;
  structJewel copy = m_listJewel[size_t(at)];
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
  for (size_t i = 0; i < m_listJewel.size(); ++i)
    if (m_listJewel[i].itemAddID == s->m_structJewel.itemAddID) return int32_t(i);
  return -1;
}

void obj_tiaraPanel::onForwardBtn() { moveInOrder(selectedIndexInList() + 1); }
void obj_tiaraPanel::onBackwardBtn() { moveInOrder(selectedIndexInList() - 1); }
void obj_tiaraPanel::onFrontBtn() { moveInOrder(int32_t(m_listJewel.size()) - 1); }
void obj_tiaraPanel::onToBackBtn() { moveInOrder(0); }

void obj_tiaraPanel::moveInOrder(int32_t to) {
  if (m_editLocked || !m_isMain) return;
  ensureJewelViews();
  const int32_t from = selectedIndexInList();
  if (from < 0) return;
  to = std::clamp(to, 0, int32_t(m_listJewel.size()) - 1);
  if (to == from) return;
  noteEdit(DesignHistory::Kind::Single);
  const int32_t id = m_listJewel[size_t(from)].itemAddID;
  structJewel moved = m_listJewel[size_t(from)];
  m_listJewel.erase(m_listJewel.begin() + from);
  m_listJewel.insert(m_listJewel.begin() + to, moved);
  // The slots in use, lowest first, take the jewels in drawing order.
  std::vector<int32_t> slots;
  for (const structJewel& e : m_listJewel) slots.push_back(e.indexPos);
  std::sort(slots.begin(), slots.end());
  for (size_t i = 0; i < m_listJewel.size(); ++i) {
    m_listJewel[i].indexPos = slots[i];
    M::g_structJewelArr[size_t(slots[i])] = m_listJewel[i];
  }
  const std::vector<structJewel> list = m_listJewel;
  delAllJWSub2();
  m_listJewel = list;
  showListViews();
  if (m_Rect_jewePanel)
    for (auto& child : m_Rect_jewePanel->children())
      if (auto* v = child->destroying() ? nullptr : child->get<pref_jewelItemPanel>())
        if (v->m_structJewel.itemAddID == id) setSelect(v);
}

// ---- dragging ----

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

// ---- symmetry and snapping ----

void obj_tiaraPanel::onSymmetryBtn() { setSymmetry(!m_symmetry); }

void obj_tiaraPanel::setSymmetry(bool on) {
  m_symmetry = on;
  if (!on) clearTwins();
  if (m_symmetryBtnShape) m_symmetryBtnShape->fill = on ? ui::Theme::gold : ui::Theme::soft;
}

int32_t obj_tiaraPanel::twinOf(int32_t itemAddID) const {
  auto it = m_twins.find(itemAddID);
  return it == m_twins.end() ? 0 : it->second;
}

void obj_tiaraPanel::unlink(int32_t itemAddID) {
  if (const int32_t t = twinOf(itemAddID)) m_twins.erase(t);
  m_twins.erase(itemAddID);
}

pref_jewelItemPanel* obj_tiaraPanel::viewOf(int32_t itemAddID) const {
  if (!itemAddID || !m_Rect_jewePanel) return nullptr;
  for (auto& child : m_Rect_jewePanel->children())
    if (auto* v = child->destroying() ? nullptr : child->get<pref_jewelItemPanel>())
      if (v->m_structJewel.itemAddID == itemAddID) return v;
  return nullptr;
}

const structJewel* obj_tiaraPanel::entryOf(int32_t itemAddID) const {
  for (const structJewel& e : m_listJewel)
    if (e.itemAddID == itemAddID) return &e;
  return nullptr;
}

void obj_tiaraPanel::mirrorToTwin(int32_t itemAddID) {
  const structJewel* rec = entryOf(itemAddID);
  if (!rec) return;
  structJewel twin = *rec;
  twin.pos.x = 0.0f - rec->pos.x;
  twin.rotate = 0.0f - rec->rotate;  // a mirror turns the other way; 0 stays +0
  m_mirroring = true;
  if (pref_jewelItemPanel* tv = viewOf(twinOf(itemAddID))) {
    const structJewel* mine = entryOf(tv->m_structJewel.itemAddID);
    twin.itemAddID = mine->itemAddID;
    twin.indexPos = mine->indexPos;
    tv->applyRecord(twin);
  } else if (rec->pos.x != 0 && M::m_nowItemCnt < M::MAXItemCnt) {
    // The first move off the centre line brings the twin; the moved jewel stays selected.
    unlink(itemAddID);
    const int32_t selectedID = selected() ? selected()->m_structJewel.itemAddID : 0;
    const size_t before = m_listJewel.size();
    addItem(twin);
    if (m_listJewel.size() > before) {
      const int32_t twinID = m_listJewel.back().itemAddID;
      m_twins[itemAddID] = twinID;
      m_twins[twinID] = itemAddID;
    }
    if (pref_jewelItemPanel* sv = viewOf(selectedID)) setSelect(sv);
  }
  m_mirroring = false;
}

void obj_tiaraPanel::snap(pref_jewelItemPanel& view) {
  hideGuides();
  // Shift, or Alt where the window manager leaves Alt+drag to the app (many move the window with it).
  if (engine().keyMods() & (KMOD_SHIFT | KMOD_ALT)) return;
  Vec3& p = view.object().position;
  const int32_t self = view.m_structJewel.itemAddID, twin = m_symmetry ? twinOf(self) : 0;
  for (const structJewel& e : m_listJewel) {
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

// ---- wheel and touch gestures ----

bool obj_tiaraPanel::scroll(float dy) {
  if (!m_isMain || dy == 0) return false;
  if (m_editLocked || !selected()) return true;  // over the design the wheel scrolls nothing else
  const bool turn = (engine().keyMods() & KMOD_SHIFT) != 0;
  // One step per notch; wheel up grows, or turns counter-clockwise.
  const int notches = std::max(1, int(std::lround(std::fabs(dy))));
  for (int i = 0; i < notches; ++i) {
    if (turn) dy > 0 ? onRRoBtn() : onLRoBtn();
    else dy > 0 ? onzoomBtn() : onpannBtn();
  }
  return true;
}

bool obj_tiaraPanel::pinchBegin() {
  pref_jewelItemPanel* s = selected();
  if (!m_isMain || m_editLocked || !s) return false;
  m_pinch = {s->handleAs<pref_jewelItemPanel>(), s->m_nowSacle, 0};
  if (DesignHistory* h = history()) h->beginGesture();
  return true;
}

void obj_tiaraPanel::pinch(float factor, float degrees) {
  pref_jewelItemPanel* s = m_pinch.jewel.get();
  if (!s || s != selected() || m_editLocked) return;
  // Scale steps towards the pinched scale, each refused at the limit as a press would be.
  const float target = m_pinch.startScale * factor;
  for (int guard = 0; guard < 1000; ++guard) {
    const float before = s->m_nowSacle;
    if (before < target - 0.01f) onzoomBtn();
    else if (before > target + 0.01f) onpannBtn();
    else break;
    if (s->m_nowSacle == before) break;
  }
  // Whole steps of 5 degrees, towards zero; a hair over for the rounding of the fingers' angle.
  const int want = int(degrees / 5 + (degrees > 0 ? 1e-3f : -1e-3f));
  while (m_pinch.turned < want) {
    onRRoBtn();
    ++m_pinch.turned;
  }
  while (m_pinch.turned > want) {
    onLRoBtn();
    --m_pinch.turned;
  }
}

void obj_tiaraPanel::pinchEnd() {
  m_pinch = {};
  if (DesignHistory* h = history()) h->endGesture();
}

bool obj_tiaraPanel::fingerTap(int fingers) {
  if (!m_isMain) return false;
  if (fingers == 2) onUndoBtn();
  else if (fingers == 3) onRedoBtn();
  else return false;
  return true;
}
