#include "editor/obj_tiaraPanel.h"

#include <string>

#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/Button.h"
#include "platform/ColorPicker.h"
#include "platform/UiKit.h"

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
}

void obj_tiaraPanel::onDellItem(int32_t itemIndex, pref_jewelItemPanel* in_pref_jewelItemPanel) {
  if (in_pref_jewelItemPanel && m_pref_jewelItemPanelSelect.is(in_pref_jewelItemPanel)) m_pref_jewelItemPanelSelect = {};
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
  delAllJWSub();
  M::m_nowItemCnt = 0;
  M::g_structJewelArr = {};
  M::g_objsExist = {};
}

void obj_tiaraPanel::doColor(Color in_Color) {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) s->doColor(in_Color);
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

#define FORWARD(NAME)                                         \
  void obj_tiaraPanel::NAME() {                               \
    if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) s->NAME(); \
  }
FORWARD(onzoomBtn)
FORWARD(onpannBtn)
FORWARD(onupBtn)
FORWARD(ondownBtn)
FORWARD(onLeftBtn)
FORWARD(onRightBtn)
FORWARD(onLRoBtn)
FORWARD(onRRoBtn)
#undef FORWARD

void obj_tiaraPanel::onDelBtn() {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) s->doDel();
}

void obj_tiaraPanel::setEditLocked(bool locked) {
  m_editLocked = locked;
  if (locked) offWaku();
  if (m_Rect_jewePanel)
    for (auto& child : m_Rect_jewePanel->children())
      if (auto* img = child->get<pref_jewelItemPanel>() ? child->get<Image>() : nullptr) img->raycastTarget = m_isMain && !locked;
}

// ---- jewel views ----

pref_jewelItemPanel& obj_tiaraPanel::makeJewelView() {
  Object& parent = m_Rect_jewePanel ? *m_Rect_jewePanel : object();
  Object& o = parent.addChild("jewel_view");  // showObj names it after its slot
  o.size = {160, 160};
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
  void (obj_tiaraPanel::*fn)() = nullptr;
  switch (key) {
    case SDLK_DELETE:
    case SDLK_BACKSPACE: fn = &obj_tiaraPanel::onDelBtn; break;
    case SDLK_UP: fn = &obj_tiaraPanel::onupBtn; break;
    case SDLK_DOWN: fn = &obj_tiaraPanel::ondownBtn; break;
    case SDLK_LEFT: fn = &obj_tiaraPanel::onLeftBtn; break;
    case SDLK_RIGHT: fn = &obj_tiaraPanel::onRightBtn; break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: fn = &obj_tiaraPanel::onzoomBtn; break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: fn = &obj_tiaraPanel::onpannBtn; break;
    case SDLK_LEFTBRACKET: fn = &obj_tiaraPanel::onLRoBtn; break;
    case SDLK_RIGHTBRACKET: fn = &obj_tiaraPanel::onRRoBtn; break;
    default: return false;
  }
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
