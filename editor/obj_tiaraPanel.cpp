/*
 * Draws a tiara's base layers and keeps one view per jewel in step with the jewel data. On the
 * main canvas an edit goes from a button, drag or palette press to noteEdit, then into the model,
 * and comes back through designChanged, which makes, refreshes or removes views. A secondary
 * canvas skips the model and keeps its records in m_listJewel. The selection is a handle to a
 * view, so whatever rebuilds the views also drops it. The stable key between records, views, twins
 * and history is itemAddID, while slot numbers shift as jewels come and go.
 */
#include "editor/obj_tiaraPanel.h"

#include <string>
#include <utility>

#include "editor/obj_backColorPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/Button.h"
#include "platform/UiKit.h"
#include "platform/core/TiaraFrame.h"

using M = util_ItemInfo;

// The three parts exist from construction on, so the forwarding methods and the symmetry checks
// need no null test. The history is different: it is made at the first history() call, and only on
// the main canvas.
obj_tiaraPanel::obj_tiaraPanel()
    : m_input(std::make_unique<TiaraInput>(*this)),
      m_symmetry(std::make_unique<TiaraSymmetry>(*this)),
      m_arrange(std::make_unique<TiaraArrange>(*this)) {}

obj_tiaraPanel::~obj_tiaraPanel() = default;

void obj_tiaraPanel::awake() {
  // Maps operation names to methods, so that a button bound by name can reach them. A new handler
  // needs a row here as well as its declaration, and it must take no arguments and return nothing
  // to fit the table's type.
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

// Layers 2 and 3 are hidden first and come back only if the colour type asks for them, so going
// from three colours to one leaves no stale layer. With baseID 12 and colorType 2, layer 1 shows
// "tiara/base/12_1", layer 2 shows "tiara/base/12_2" and layer 3 stays hidden. Each handle is
// tested because a layout may leave some unset.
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
  if (!m_isMain) return;
  // Counts live views only; those already marked for removal would make the canvas look complete.
  // Just the number is compared here, so a changed jewel with an unchanged count has to arrive
  // through designChanged.
  int32_t shown = 0;
  if (m_Rect_jewePanel)
    for (auto& child : m_Rect_jewePanel->children())
      if (!child->destroying() && child->get<pref_jewelItemPanel>()) ++shown;
  if (m_viewsPending || shown != model().count()) rebuildJewelViews();
}

// The flag is lowered first, so a delayed showPanel that fires later finds nothing pending and an
// equal count, and makes no second set. The selection is lost along the way; callers that want to
// keep it must note the itemAddID beforehand, as restoreState does.
void obj_tiaraPanel::rebuildJewelViews() {
  m_viewsPending = false;
  delAllJWSub2();
  for (const structJewel& rec : model().jewels()) {
    pref_jewelItemPanel& view = makeJewelView();
    view.showObj(this, rec, rec.indexPos);
    view.setWaku(false);
  }
  // The outlines are children of the old views and went with them, so they are drawn again on the
  // new ones.
  drawOthersSelection();
}

void obj_tiaraPanel::showPanel() {
  showPanelSub();
  updateCnt();
}

void obj_tiaraPanel::updateCnt() {
  if (!m_isMain) return;
  // The count is written to the shared m_nowItemCnt as well as to the label, which is why
  // secondary canvases return before this point.
  M::m_nowItemCnt = model().count();
  if (m_cntText) m_cntText->setText(std::to_string(M::m_nowItemCnt) + " / " + std::to_string(M::MAXItemCnt));
}

std::vector<structJewel> obj_tiaraPanel::jewels() const { return m_isMain ? model().jewels() : m_listJewel; }

// addItem depends on this having been called: the view of a new jewel on the main canvas is made
// by the listener, and without it viewOf would find nothing to select.
void obj_tiaraPanel::observeModel() {
  model().listen(handleAs<Component>(), [this](const DesignChange& c) { designChanged(c); });
}

void obj_tiaraPanel::designChanged(const DesignChange& c) {
  using K = DesignChange::Kind;
  switch (c.kind) {
    case K::Base:
      drawBase(M::g_baseID, M::g_basecolorType, M::g_baseColor1, M::g_baseColor2, M::g_baseColor3);
      break;
    case K::Added:
      if (m_viewsPending) {
        // The model already holds the new jewel, so one full rebuild covers it. Making only its
        // view would leave the others missing with the flag still up.
        rebuildJewelViews();
      } else if (const structJewel* rec = model().find(c.editId)) {
        // Its frame starts on, as the template has it; the adding edit selects it.
        makeJewelView().showObj(this, *rec, rec->indexPos);
        // Another member may have selected it before its view was made here.
        drawOthersSelection();
      }
      break;
    case K::Edited:
      // A view that reported its own change already shows it; a twin brought along does not.
      if (const structJewel* rec = model().find(c.editId))
        if (pref_jewelItemPanel* v = viewOf(c.editId))
          if (v->m_nowSacle != rec->scale || v->m_rotate != rec->rotate || v->object().position.x != rec->pos.x ||
              v->object().position.y != rec->pos.y || (v->m_itemImg && v->m_itemImg->tint != rec->itemColor1)) {
            // showObj overwrites m_structJewel, so the old record is set aside and put back.
            // Picture, tint, scale, angle, position and slot come from the model's record.
            const structJewel kept = v->m_structJewel;
            v->showObj(this, *rec, rec->indexPos);
            v->m_structJewel = kept;  // the record it was made from, as a view keeps it
          }
      break;
    case K::Removed:
      // Every view goes and comes back from the model a tenth of a second later, in slot order.
      delAllJWSub2();
      // Until the delay ends the model has jewels that the canvas does not show. The flag tells
      // this state from an empty design, so an add in between rebuilds at once instead of waiting.
      m_viewsPending = true;
      after(0.1f, [this] { showPanel(); });
      break;
    case K::Cleared:
      // A rebuild still waiting from an earlier deletion is called off, as there is nothing left
      // to bring back.
      m_viewsPending = false;
      delAllJWSub2();
      break;
    case K::Reordered:
    case K::Replaced:
      // Slots may have changed for many jewels at once, and each view holds its slot in
      // m_setIndex, so all are made anew rather than patched.
      rebuildJewelViews();
      drawBase(M::g_baseID, M::g_basecolorType, M::g_baseColor1, M::g_baseColor2, M::g_baseColor3);
      updateCnt();
      if (c.fromRecord && m_symmetry->on()) model().linkMirrors();
      break;
  }
}

void obj_tiaraPanel::addJewel(int32_t itemID, int32_t itemColortype, float defaultscale, Color in_Color) {
  structJewel rec;
  rec.itemID = itemID;
  rec.itemColortype = itemColortype;
  // A further copy of the jewel edited last starts at the size that edit left. If item 7 was last
  // scaled to 1.4, the next item 7 starts at 1.4, while item 8 starts at defaultscale.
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
  if (m_isMain && m_viewsPending) rebuildJewelViews();
}

// Places a record and selects its view. The order matters: views are completed first, then the
// history is told while the design is still unchanged, then the record gets its edit id. Whatever
// itemAddID the caller passed is replaced, so a copied record never shares an id with its source.
void obj_tiaraPanel::addItem(structJewel in_structJewel) {
  ensureJewelViews();
  noteEdit(DesignHistory::Kind::Single);
  in_structJewel.itemAddID = m_addItemID++;
  pref_jewelItemPanel* view = nullptr;
  if (m_isMain) {
    // A negative result means that the model took nothing. The id is handed back, and the
    // selection and the move buttons stay as they were.
    if (model().add(in_structJewel) < 0) {
      --m_addItemID;
      updateCnt();
      return;
    }
    // Works only because the listener has already made the view by the time add returns.
    view = viewOf(in_structJewel.itemAddID);
  } else {
    if (int32_t(m_listJewel.size()) >= M::MAXItemCnt) return;
    in_structJewel.indexPos = int32_t(m_listJewel.size());
    view = &makeJewelView();
    view->showObj(this, in_structJewel, in_structJewel.indexPos);
    m_listJewel.push_back(in_structJewel);
  }
  if (pref_jewelItemPanel* prev = selected()) prev->setWaku(false);
  if (view) {
    view->setWaku(true);
    m_pref_jewelItemPanelSelect = view->handleAs<pref_jewelItemPanel>();
  }
  onmoveBtnPanel();
  // A jewel on the centre line would be its own mirror image, so it gets no twin here; addJewel
  // places at x = 0 and falls under this. The mirroring() test keeps the twin's own arrival from
  // asking for a twin in turn.
  if (m_isMain && m_symmetry->on() && !m_symmetry->mirroring() && in_structJewel.pos.x != 0)
    m_symmetry->mirrorToTwin(in_structJewel.itemAddID);
  updateCnt();
}

void obj_tiaraPanel::setSelect(pref_jewelItemPanel* in_pref_jewelItemPanel) {
  if (m_editLocked) return;
  // The old frame goes off before the new one goes on, so selecting the same jewel twice leaves
  // its frame showing.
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

// Receives the whole state of a view after each change. On the main canvas the slot finds the
// record and the edit id finds the twin; on a secondary canvas only the edit id is used.
void obj_tiaraPanel::jewelInfoChg(int32_t index, float rotate, float sacle, Vec2 pos, Color in_color,
                                  int32_t itemAddID) {
  if (!m_isMain) {
    // A secondary canvas's slot numbers belong to the record it displays, not to the design.
    for (structJewel& e : m_listJewel)
      if (e.itemAddID == itemAddID) {
        e.scale = sacle;
        e.rotate = rotate;
        e.pos = pos;
        e.itemColor1 = in_color;
      }
    return;
  }
  // The slot is used below as a direct index into g_structJewelArr, so it must be in range before
  // anything is written.
  if (index < 0 || index >= M::MAXItemCnt) return;
  model().edit(index, rotate, sacle, pos, in_color);
  // Remembered for addJewel, which starts the next jewel of the same item at this scale.
  m_PreisPreSelect = true;
  m_Prescale = sacle;
  m_Prerotate = rotate;
  m_PreItemID = M::g_structJewelArr[size_t(index)].itemID;
  // The twin is changed through its own view and so reports back into this method; mirroring() is
  // true by then, which ends the exchange after one round.
  if (m_symmetry->on() && !m_symmetry->mirroring()) m_symmetry->mirrorToTwin(itemAddID);
}

// Takes the slot to remove and the view that asked. The history is told first, so it can still
// capture the jewel. Removing it from the model takes every view away, the asking one included, so
// in_pref_jewelItemPanel must not be used after that call.
void obj_tiaraPanel::onDellItem(int32_t itemIndex, pref_jewelItemPanel* in_pref_jewelItemPanel) {
  noteEdit(DesignHistory::Kind::Single);
  if (in_pref_jewelItemPanel && m_pref_jewelItemPanelSelect.is(in_pref_jewelItemPanel))
    m_pref_jewelItemPanelSelect = {};
  if (!m_isMain) {
    delAllJWSub2();
    return;
  }
  // Deleting one twin leaves the other, unlinked; the views follow the model.
  model().remove(itemIndex);
  updateCnt();
  if (m_moveBtnPanel) m_moveBtnPanel->setActive(false);
  engine().releaseUnusedAssets();
}

// Empties the canvas but leaves the model alone, which is what lets rebuildJewelViews use it
// before drawing the same design again. Views already marked for removal are passed over.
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
  delAllJWSub();
  // The model's Cleared notice runs delAllJWSub2 once more, which finds no live view and changes
  // nothing.
  if (m_isMain) model().clear();
}

void obj_tiaraPanel::doColor(Color in_Color) {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) {
    // Told before the view changes its tint, because the view reports straight into the model and
    // the earlier colour would be gone.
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

void obj_tiaraPanel::onDelBtn() {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) s->doDel();
}

void obj_tiaraPanel::setEditLocked(bool locked) {
  m_editLocked = locked;
  // The selection goes as well, so the button and colour operations find no jewel to act on.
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
  // The name is the one the view registers in its own awake; a press ends in setSelect on this
  // canvas.
  o.add<Button>().bind(view.handleAs<Component>(), "onButtonPush");
  // As a child of the jewel the frame scales with it: at jewel scale 2 its 184 units cover 368 on
  // the layer.
  Object& waku = ui::picture(o, "m_waku", "ui/selection_frame", {0, 0}, {184, 184}, ui::Theme::gold);
  view.m_waku = waku.handle();
  return view;
}

pref_jewelItemPanel* obj_tiaraPanel::viewOf(int32_t itemAddID) const {
  // Id 0 stands for no jewel. restoreState passes it when nothing was selected and gets null back.
  if (!itemAddID || !m_Rect_jewePanel) return nullptr;
  for (auto& child : m_Rect_jewePanel->children())
    if (auto* v = child->destroying() ? nullptr : child->get<pref_jewelItemPanel>())
      if (v->m_structJewel.itemAddID == itemAddID) return v;
  return nullptr;
}

void obj_tiaraPanel::setOthersSelection(OthersSelection selection) {
  // An unchanged list returns early, which spares destroying and remaking every outline. Ids
  // without a view are kept, so their outlines appear once the view is made.
  if (selection == m_othersSelection) return;
  m_othersSelection = std::move(selection);
  drawOthersSelection();
}

void obj_tiaraPanel::drawOthersSelection() {
  if (!m_Rect_jewePanel) return;
  // Around the own frame (184 units), each further member one step out.
  constexpr float kSide = 208, kStep = 34, kLine = 12, kDot = 56;
  for (auto& child : m_Rect_jewePanel->children()) {
    auto* view = child->destroying() ? nullptr : child->get<pref_jewelItemPanel>();
    if (!view) continue;
    for (auto& old : child->children())
      if (old->name == kOthersFrameName) old->destroy();
    // Counts the members on this one jewel, so the first gets a frame of 208 units, the second 242
    // and the third 276.
    int ring = 0;
    for (const auto& [editId, colour] : m_othersSelection) {
      if (editId == 0 || editId != view->m_structJewel.itemAddID) continue;
      const float side = kSide + kStep * float(ring++);
      Object& frame =
          ui::box(*child, kOthersFrameName, {0, 0}, {side, side}, {0, 0, 0, 0}, side * 0.22f, colour, kLine);
      // The outlines lie over the jewel and reach beyond it; they take no touches, so a tap still
      // lands on the jewel or its neighbour.
      frame.get<Shape>()->raycastTarget = false;
      Object& dot = ui::box(frame, "dot", {side / 2 - kDot * 0.2f, side / 2 - kDot * 0.2f}, {kDot, kDot}, colour,
                            kDot / 2, {1, 1, 1, 1}, 6);
      dot.get<Shape>()->ellipse = true;
      dot.get<Shape>()->raycastTarget = false;
    }
  }
}

void obj_tiaraPanel::tellFull() {
  if (m_obj_msgPanel) m_obj_msgPanel->openPanl(kFullText);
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
  if (m_symmetry->mirroring()) return;  // a twin's change belongs to the step of the jewel it follows
  // The notice's Undo stands for the edit it told of; after another edit it would undo that one.
  if (m_undoNotice && m_undoNotice->object().activeSelf()) m_undoNotice->hideNotice();
  if (DesignHistory* h = history()) h->noteEdit(kind);
}

// m_addItemID is not part of the state, so undo does not turn it back: after adding jewel 5 and
// undoing, the next one gets id 6.
DesignState obj_tiaraPanel::captureState() {
  DesignState st;
  st.base = model().base();
  if (m_backPanel) st.back = m_backPanel->layers();
  st.jewels = model().jewels();
  st.twins = model().twins();
  st.remixSource = model().remixSource();
  return st;
}

void obj_tiaraPanel::restoreState(const DesignState& st) {
  const pref_jewelItemPanel* sel = selected();
  // The id is copied out now because replacing the model rebuilds the views and sel no longer
  // points to a usable one afterwards.
  const int32_t selectedID = sel ? sel->m_structJewel.itemAddID : 0;
  if (m_backPanel) m_backPanel->restoreLayers(st.back);
  // With symmetry off the saved pairs are left out, so jewels that were twins when the state was
  // taken come back independent.
  model().replace(st.base, st.jewels, m_symmetry->on() ? st.twins : TwinPairs{}, false, st.remixSource);
  if (pref_jewelItemPanel* again = viewOf(selectedID)) setSelect(again);
  else show(m_moveBtnPanel, false);
}

void obj_tiaraPanel::onUndoBtn() {
  if (m_editLocked) return;
  if (DesignHistory* h = history()) h->undo();
}

void obj_tiaraPanel::onRedoBtn() {
  if (m_editLocked) return;
  if (DesignHistory* h = history()) h->redo();
}

// ---- the parts' operations ----

void obj_tiaraPanel::onzoomBtn() { m_input->edit(TiaraInput::Edit::Zoom); }
void obj_tiaraPanel::onpannBtn() { m_input->edit(TiaraInput::Edit::Pann); }
void obj_tiaraPanel::onupBtn() { m_input->edit(TiaraInput::Edit::Up); }
void obj_tiaraPanel::ondownBtn() { m_input->edit(TiaraInput::Edit::Down); }
void obj_tiaraPanel::onLeftBtn() { m_input->edit(TiaraInput::Edit::Left); }
void obj_tiaraPanel::onRightBtn() { m_input->edit(TiaraInput::Edit::Right); }
void obj_tiaraPanel::onLRoBtn() { m_input->edit(TiaraInput::Edit::TurnLeft); }
void obj_tiaraPanel::onRRoBtn() { m_input->edit(TiaraInput::Edit::TurnRight); }

// Modifier keys are read from the engine at the moment of the event and passed along, so the input
// part need not track them; scroll does the same.
bool obj_tiaraPanel::keyDown(SDL_Keycode key) { return m_input->keyDown(key, engine().keyMods()); }
bool obj_tiaraPanel::scroll(float dy) { return m_input->scroll(dy, engine().keyMods()); }
bool obj_tiaraPanel::pinchBegin() { return m_input->pinchBegin(); }
void obj_tiaraPanel::pinch(float factor, float degrees) { m_input->pinch(factor, degrees); }
void obj_tiaraPanel::pinchEnd() { m_input->pinchEnd(); }
bool obj_tiaraPanel::fingerTap(int fingers) { return m_input->fingerTap(fingers); }
bool obj_tiaraPanel::covered(Vec2 world) const { return m_input->covered(world); }

void obj_tiaraPanel::dragBegan(pref_jewelItemPanel& view) { m_input->dragBegan(view); }
void obj_tiaraPanel::dragMoved(pref_jewelItemPanel& view) { m_input->dragMoved(view); }
// Comes last in a drag, after the view has either reported its final place or been deleted. No
// view is passed, since in the deleted case it is already on its way out.
void obj_tiaraPanel::dragEnded(bool deleted) { m_input->dragEnded(deleted); }

// The button flips the current state and goes through the same set() as setSymmetry, so both ways
// of switching behave alike.
void obj_tiaraPanel::onSymmetryBtn() { m_symmetry->set(!m_symmetry->on()); }
void obj_tiaraPanel::setSymmetry(bool on) { m_symmetry->set(on); }
int32_t obj_tiaraPanel::twinOf(int32_t itemAddID) const { return m_symmetry->twinOf(itemAddID); }

void obj_tiaraPanel::onDuplicateBtn() { m_arrange->duplicate(); }
void obj_tiaraPanel::onForwardBtn() { m_arrange->forward(); }
void obj_tiaraPanel::onBackwardBtn() { m_arrange->backward(); }
void obj_tiaraPanel::onFrontBtn() { m_arrange->toFront(); }
void obj_tiaraPanel::onToBackBtn() { m_arrange->toBack(); }
void obj_tiaraPanel::moveInOrder(int32_t to) { m_arrange->moveInOrder(to); }
