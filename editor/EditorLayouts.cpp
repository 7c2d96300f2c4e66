/*
 * Builds the object trees of the tiara canvas, the selection panel and the move-button panel, and
 * stores handles to their parts in the components that run them. Buttons are bound to a component
 * by operation name, so a click goes straight to the canvas, the selection panel or the preview
 * target. The canvas has to exist first, since both panel builders take it and write handles into
 * it. Parts that belong to a later mode are built at once but start inactive, and the components
 * switch them through the stored handles.
 */
#include "editor/EditorLayouts.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/panels/PanelLayouts.h"
#include "editor/pref_selectItemPanel.h"
#include "platform/Button.h"
#include "platform/Clip.h"
#include "platform/ColorPicker.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/ScrollList.h"
#include "platform/Shape.h"
#include "platform/Text.h"
#include "platform/UiKit.h"
#include "platform/core/PartsCatalogue.h"
#include "platform/core/TiaraFrame.h"

using ui::Style;
using ui::Theme;

namespace {

// Palette pictures are white art; these tints make them read on the light panel.
constexpr Color kBaseLayerTint[3] = {{0.86f, 0.70f, 0.36f, 1}, {0.66f, 0.68f, 0.76f, 1}, {0.84f, 0.50f, 0.64f, 1}};
constexpr Color kJewelTint{0.58f, 0.42f, 0.86f, 1};

// The selection panel: kPanelH tall, its header, colour row and palette list from the top.
constexpr float kPanelW = 1400, kPanelH = 820;
// Places are measured from the panel's centre, with y upwards. A header button's top edge stands
// 16 below the panel's top; the list spans y -398 to -18, 12 above the bottom edge, which leaves
// the colour row between the two.
constexpr float kHeaderY = kPanelH / 2 - 16 - kTouchSide / 2, kColourY = 100;
constexpr float kListW = 1340, kListH = 380, kListY = -kPanelH / 2 + 12 + kListH / 2;
constexpr int kColumns = 6;
constexpr float kCellW = kListW / kColumns;

// A vertical scroll list whose content holds `count` cells of `cellH` in kColumns columns.
ScrollList& makeList(Object& parent, const std::string& name, int count, float cellH) {
  Object& o = parent.addChild(name);
  o.position = {0, kListY, 0};
  o.size = {kListW, kListH};
  auto& list = o.add<ScrollList>();
  // Rounds up so a part-filled last row counts: 13 cells in 6 columns give 18 / 6 = 3 rows.
  const int rows = (count + kColumns - 1) / kColumns;
  // The extra 20 is the margin of 10 above the first row, which cellPos() leaves, and the same
  // below the last.
  list.contentLength = rows * cellH + 20;
  return list;
}

// Gives the centre of a cell, filling rows from the left and top. Index 7 with cellH 190 is row 1,
// column 1: x = -670 + 223.3 * 1.5 = -335 and y = 190 - 10 - 190 * 1.5 = -105. The cell height
// must be the one given to makeList(), or the content length will not fit the rows.
Vec2 cellPos(int index, float cellH) {
  const int row = index / kColumns, col = index % kColumns;
  return {-kListW / 2 + kCellW * (col + 0.5f), kListH / 2 - 10 - cellH * (row + 0.5f)};
}

// Makes the frame and click binding that bases and jewels share. The caller fills in the item's
// type, id, colour type, scale, index and pictures.
pref_selectItemPanel& paletteButton(Object& content, const std::string& name, Vec2 pos, Vec2 size,
                                    obj_selectPanel& panel) {
  Object& o = ui::box(content, name, pos, size, {1, 1, 1, 0.9f}, 28, Theme::paperEdge, 4);
  auto& item = o.add<pref_selectItemPanel>();
  item.m_obj_selectPanel = panel.handleAs<obj_selectPanel>();
  o.add<Button>().bind(item.handleAs<Component>(), "onBtnPush");
  return item;
}

// Builds colour button k and hands its swatch and highlight back through the two reference
// parameters. k goes into the child names and the operation name alike, so k = 2 makes m_colorBtn2
// bound to onColorBtn2, and the panel needs an operation for each k used.
Object& colourButton(Object& parent, int k, Vec2 pos, obj_selectPanel& panel, Handle<Image>& swatch,
                     Handle<Object>& frame) {
  const std::string n = std::to_string(k);
  Object& b = ui::button(parent, "m_colorBtn" + n, pos, {kTouchSide, kTouchSide}, "", "", panel.handleAs<Component>(),
                         "onColorBtn" + n, Style::Secondary);
  b.get<Shape>()->radius = 40;
  Object& sw = b.addChild("m_img_colorBtn" + n);
  sw.size = {116, 116};
  auto& img = sw.add<Image>();
  img.fillWhenEmpty = true;
  swatch = img.handleAs<Image>();
  ui::label(b, "number", {0, -kTouchSide / 2 - 22}, {60, 40}, n, 36, Theme::ink, true);
  Object& f = ui::picture(b, "m_colorBtnWaku" + n, "ui/highlight_frame", {0, 0}, {kTouchSide + 24, kTouchSide + 24},
                          Theme::accent);
  f.setActive(false);
  frame = f.handle();
  return b;
}

}  // namespace

// Children are added from back to front: base layers, delete zone, jewel layer, guides. Changing
// that order changes what covers what. Only the main canvas observes the model and gets the zone
// and the guides; for a preview those handles are left unset here.
obj_tiaraPanel& buildTiaraCanvas(Object& parent, const std::string& name, bool isMain) {
  Object& root = parent.addChild(name);
  root.size = {TiaraFrame::kWidth, TiaraFrame::kHeight};
  auto& canvas = root.add<obj_tiaraPanel>();
  canvas.m_isMain = isMain;
  if (isMain) canvas.observeModel();
  // A small preview keeps its jewels inside its own box, however far out a design put them.
  if (!isMain) root.add<Clip>();
  // Pointers to the canvas's separate handle members let one loop build and store all three
  // layers.
  Handle<Object>* layers[] = {&canvas.m_base1, &canvas.m_base2, &canvas.m_base3};
  Handle<Image>* images[] = {&canvas.m_img_base1, &canvas.m_img_base2, &canvas.m_img_base3};
  for (int k = 0; k < 3; ++k) {
    Object& layer = root.addChild("m_base" + std::to_string(k + 1));
    layer.size = {TiaraFrame::kWidth, TiaraFrame::kHeight};
    auto& img = layer.add<Image>();
    *layers[k] = layer.handle();
    *images[k] = img.handleAs<Image>();
  }
  // The main canvas's first layer takes the pointer, so the wheel and gestures over the design
  // reach the canvas.
  if (isMain) canvas.m_img_base1->raycastTarget = true;
  if (isMain) {
    // Above the base and under the jewels, in the jewel layer's units (both sit at the canvas's
    // origin): the band a dragged jewel is deleted in, shown only while dragging.
    Object& zone = root.addChild("m_deleteZone");
    // The zone's centre lies half its height of 1200 below the limit, so its top edge falls
    // exactly on kDeleteBelowY. Change the height and this 600 has to follow.
    zone.position = {0, obj_tiaraPanel::kDeleteBelowY - 600, 0};
    zone.size = {2400, 1200};
    auto& shape = zone.add<Shape>();
    shape.radius = 0;
    shape.border = {0.86f, 0.18f, 0.26f, 0.9f};
    shape.borderWidth = 6;
    // The zone's top is at 600 in its own units, so the caption sits 120 below that edge.
    ui::label(zone, "caption", {0, 480}, {1400, 140}, "Drop here to delete", 84, {0.55f, 0.05f, 0.12f, 1}, true);
    zone.setActive(false);
    canvas.inputPart().m_deleteZone = zone.handle();
    canvas.inputPart().m_deleteZoneShape = shape.handleAs<Shape>();
  }
  Object& jewels = root.addChild("m_Rect_jewePanel");
  // Larger than the base pictures' canvas, and as tall as the centre guide below, so the two
  // heights belong together.
  jewels.size = {1600, 2440};
  canvas.m_Rect_jewePanel = jewels.handle();
  if (isMain) {
    // Snapping guides over the jewels: the centre line, and the line to a jewel's mirror place.
    auto guide = [&](const char* name, Vec2 size) {
      // Each guide is a plain gold bar that starts hidden; the returned handle is how the symmetry
      // part reaches it.
      Object& g = root.addChild(name);
      g.size = size;
      auto& line = g.add<Shape>();
      line.fill = Theme::gold;
      line.radius = 0;
      g.setActive(false);
      return g.handle();
    };
    canvas.symmetryPart().m_guideCentre = guide("m_guideCentre", {8, 2440});
    canvas.symmetryPart().m_guideMirror = guide("m_guideMirror", {100, 8});
  }
  return canvas;
}

// Sets the panel up in its base-choosing state: caption, Jewels button, base palette and one
// colour button showing, the rest inactive. Several controls share a place, so whoever switches
// the mode has to hide one when showing the other.
obj_selectPanel& buildSelectPanel(Object& parent, obj_tiaraPanel& canvas, Handle<Component> previewTarget) {
  Object& root = ui::box(parent, "m_obj_selectPanel", {0, -865}, {kPanelW, kPanelH});
  auto& panel = root.add<obj_selectPanel>();
  panel.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();
  Handle<Component> self = panel.handleAs<Component>();

  // Header: the mode caption or buttons, the count and the clear-all control.
  Object& caption =
      ui::label(root, "m_Indicatorcc", {-405, kHeaderY}, {490, 90}, "Choose a base", 54, Theme::ink, true);
  caption.get<Text>()->align = Text::Align::Left;
  panel.m_Indicatorcc = caption.handle();
  // Reaches from x -680 to -320 and so overlaps the caption, which starts at -650; only one of
  // them should be active.
  Object& back =
      touchButton(root, "m_backBtn", {-500, kHeaderY}, 360, "Bases", "ui/back", self, "onBackBtn", Style::Secondary);
  back.setActive(false);
  panel.m_backBtn = back.handle();
  panel.m_nextBtn =
      touchButton(root, "m_nextBtn", {500, kHeaderY}, 360, "Jewels", "ui/next", self, "onNextBtn").handle();
  // Stands exactly where the Jewels button does, so it starts inactive.
  Object& preview =
      touchButton(root, "m_previewBtn", {500, kHeaderY}, 360, "Preview", "ui/preview", previewTarget, "onPREVIEWBtn");
  preview.setActive(false);
  panel.m_previewBtn = preview.handle();

  Object& cnt = ui::label(root, "m_cntText", {-70, kHeaderY}, {230, 80}, "0 / 100", 50, Theme::ink, true);
  panel.m_cntText = cnt.get<Text>()->handleAs<Text>();
  // Clearing also refreshes the count and folds away the move buttons, which the canvas's
  // delAllJW leaves to its caller.
  Object& clear = touchButton(root, "delAllJW", {180, kHeaderY}, 240, "Clear", "ui/clear", {}, "", Style::Secondary);
  // The handler holds a handle, not a reference, so a click after the canvas is gone does nothing.
  // It also looks up m_moveBtnPanel at the click, so buildMoveBtnPanel() may run after this
  // function.
  clear.get<Button>()->onClick([c = canvas.handleAs<obj_tiaraPanel>()] {
    if (!c) return;
    // Read before delAllJW(), after which the list could no longer tell whether there was anything
    // to undo. Clearing an empty design thus shows no notice.
    const bool hadJewels = !c->jewels().empty();
    c->delAllJW();
    c->updateCnt();
    if (c->m_moveBtnPanel) c->m_moveBtnPanel->setActive(false);
    if (hadJewels && c->m_undoNotice)
      c->m_undoNotice->openNotice("Design cleared", [c] {
        if (c) c->onUndoBtn();
      });
  });

  // Undo, redo and symmetry, hidden with the panel in preview; the screen's layout stands them
  // at the right of the canvas.
  constexpr Vec2 kSide{kTouchSide, kTouchSide};
  // Places are relative to this panel, whose centre is at y -865: 1630 here is 765 in the parent's
  // units. The three buttons stand 180 apart.
  ui::button(root, "onUndoBtn", {630, 1630}, kSide, "", "ui/undo", canvas.handleAs<Component>(), "onUndoBtn",
             Style::Icon);
  ui::button(root, "onRedoBtn", {630, 1450}, kSide, "", "ui/redo", canvas.handleAs<Component>(), "onRedoBtn",
             Style::Icon);
  Object& symmetry = ui::button(root, "onSymmetryBtn", {630, 1270}, kSide, "", "ui/symmetry",
                                canvas.handleAs<Component>(), "onSymmetryBtn", Style::Icon);
  // The symmetry part gets the button's shape, so it can reach the button's look without searching
  // the tree.
  canvas.symmetryPart().m_symmetryBtnShape = symmetry.get<Shape>()->handleAs<Shape>();

  // Colour row: the picker and colour buttons 1 to 3.
  Object& pickerObj = root.addChild("m_colorPicker");
  // With a width of 820 the picker spans x -660 to 160, clear of the colour buttons' centres,
  // which start at 255 and go on in steps of 180.
  pickerObj.position = {-250, kColourY, 0};
  pickerObj.size = {820, 240};
  auto& picker = pickerObj.add<ColorPicker>();
  panel.m_colorPicker = picker.handleAs<ColorPicker>();
  constexpr float kSwatchY = kColourY + 16;
  panel.m_colorBtn1 =
      colourButton(root, 1, {255, kSwatchY}, panel, panel.m_img_colorBtn1, panel.m_colorBtnWaku1).handle();
  panel.m_colorBtn2 =
      colourButton(root, 2, {435, kSwatchY}, panel, panel.m_img_colorBtn2, panel.m_colorBtnWaku2).handle();
  panel.m_colorBtn3 =
      colourButton(root, 3, {615, kSwatchY}, panel, panel.m_img_colorBtn3, panel.m_colorBtnWaku3).handle();
  // One colour button shows at the start. The other two are hidden rather than left out, so their
  // handles are valid from here on.
  panel.m_colorBtn2->setActive(false);
  panel.m_colorBtn3->setActive(false);

  // The four buttons without function, never shown.
  const std::pair<const char*, const char*> idle[] = {
      {"m_zoomBtn", "ui/zoom_in"}, {"m_pannBtn", "ui/zoom_out"}, {"m_upBtn", "ui/up"}, {"m_downBtn", "ui/down"}};
  Handle<Object>* idleHandles[] = {&panel.m_zoomBtn, &panel.m_pannBtn, &panel.m_upBtn, &panel.m_downBtn};
  const char* idleOps[] = {"onzoomBtn", "onpannBtn", "onupBtn", "ondownBtn"};
  // The column is i % 2, so the buttons fall in pairs on x 355 and 480. The overlap does not show
  // because each is made inactive, while the panel's handles still get real objects.
  for (int i = 0; i < 4; ++i) {
    Object& b = ui::button(root, idle[i].first, {355.0f + 125 * (i % 2), 60.0f}, {90, 90}, "", idle[i].second, self,
                           idleOps[i], Style::Icon);
    b.setActive(false);
    *idleHandles[i] = b.handle();
  }

  // The palettes, from the parts catalogue.
  const PartsCatalogue& parts = PartsCatalogue::shipped();
  // Each height goes to both makeList() and cellPos() for its palette, which keeps the scroll
  // length and the cell places in step.
  constexpr float baseCellH = 190, jewelCellH = 210;
  ScrollList& bases = makeList(root, "m_baseScrollView", int(parts.bases.size()), baseCellH);
  panel.m_baseScrollView = bases.object().handle();
  for (size_t i = 0; i < parts.bases.size(); ++i) {
    const CatalogueItem& it = parts.bases[i];
    auto& item = paletteButton(bases.content(), "base_" + std::to_string(it.id), cellPos(int(i), baseCellH),
                               {kCellW - 14, baseCellH - 16}, panel);
    item.m_itemType = 1;
    item.m_itemID = it.id;
    // kBaseLayerTint has three entries and the loop below indexes it up to this value, so the
    // clamp keeps it in range: a colour type of 0 gives one layer, 5 gives three.
    item.m_itemColortype = std::clamp(it.colorType, 1, 3);
    item.m_defaultscale = 1.0f;
    // Equals the item's place in m_pref_selectItembaseArr, because each turn of the loop appends
    // exactly one item.
    item.m_itemIndex = int32_t(i);
    // One picture per colour, stacked in the cell: id 10000 with colour type 2 loads
    // tiara/base/10000_1 and tiara/base/10000_2.
    for (int k = 1; k <= item.m_itemColortype; ++k) {
      Object& layer = ui::picture(item.object(), "layer" + std::to_string(k),
                                  "tiara/base/" + std::to_string(it.id) + "_" + std::to_string(k), {0, 0},
                                  {kCellW - 30, baseCellH - 30}, kBaseLayerTint[k - 1]);
      // The item has a single picture handle, so it points at the first layer; the others are
      // reachable only as children.
      if (k == 1) item.m_itemImg = layer.get<Image>()->handleAs<Image>();
    }
    // Added after the layers so that it lies over them.
    Object& frame = ui::picture(item.object(), "m_wakuImg", "ui/highlight_frame", {0, 0}, {kCellW - 6, baseCellH - 6},
                                Theme::accent);
    // The cell is wider than it is high, about 217 by 184, so the frame has to stretch to follow
    // its edges.
    frame.get<Image>()->preserveAspect = false;
    frame.setActive(false);
    item.m_wakuImg = frame.handle();
    panel.m_pref_selectItembaseArr.push_back(item.handleAs<pref_selectItemPanel>());
  }

  // Takes the same place as the base palette, so one of the two lists has to be inactive. This one
  // is, at the end of the function.
  ScrollList& jewels = makeList(root, "m_jewelScrollView", int(parts.jewels.size()), jewelCellH);
  panel.m_jewelScrollView = jewels.object().handle();
  for (size_t i = 0; i < parts.jewels.size(); ++i) {
    const CatalogueItem& it = parts.jewels[i];
    auto& item = paletteButton(jewels.content(), "jewel_" + std::to_string(it.id), cellPos(int(i), jewelCellH),
                               {kCellW - 24, jewelCellH - 20}, panel);
    item.m_itemType = 10;
    item.m_itemID = it.id;
    // Not clamped as for the bases: a jewel shows one picture whatever its colour type, so nothing
    // here is indexed by it.
    item.m_itemColortype = it.colorType;
    // Jewels take their starting scale from the catalogue, where bases use a fixed 1.
    item.m_defaultscale = it.scale;
    item.m_itemIndex = int32_t(i);
    Object& pic =
        ui::picture(item.object(), "picture", "tiara/jewel/" + std::to_string(it.id), {0, 0}, {150, 150}, kJewelTint);
    item.m_itemImg = pic.get<Image>()->handleAs<Image>();
    panel.m_pref_selectItemJWArr.push_back(item.handleAs<pref_selectItemPanel>());
  }
  jewels.object().setActive(false);
  return panel;
}

// Adds the plate first so the buttons lie over it, then the pad's switch, the pad and the table of
// edit buttons. Every button is bound to the canvas by operation name.
Object& buildMoveBtnPanel(Object& parent, obj_tiaraPanel& canvas) {
  Object& root = parent.addChild("m_moveBtnPanel");
  root.position = {0, -270, 0};
  Handle<Component> c = canvas.handleAs<Component>();
  // Two rows of eight places: the pad's switch, the pad, the copy and the delete above; scale,
  // turn and the drawing order below.
  constexpr float kColumn = 180, kRow = kTouchSide / 2 + 8;
  // Centres eight columns on the panel: column 0 is at x -630 and column 7 at 630. Row 0 is the
  // upper one, and any other row number gives the lower.
  auto at = [&](int column, int row) { return Vec2{kColumn * (float(column) - 3.5f), row == 0 ? kRow : -kRow}; };
  ui::box(root, "plate", {0, 0}, {1440, 2 * kTouchSide + 24}, {1, 1, 1, 0.78f}, 60, Theme::paperEdge, 4);
  constexpr Vec2 kBtn{kTouchSide, kTouchSide};

  // The two switch buttons share column 0. The pad starts active, so the one that opens it is
  // hidden and the one that closes it shows.
  canvas.m_zyuuziBtnOn =
      ui::button(root, "m_zyuuziBtnOn", at(0, 0), kBtn, "", "ui/cross", c, "onzyuuziBtn", Style::Icon).handle();
  canvas.m_zyuuziBtnOn->setActive(false);
  canvas.m_zyuuziBtnOff =
      ui::button(root, "m_zyuuziBtnOff", at(0, 0), kBtn, "", "ui/close", c, "offzyuuziBtn", Style::Icon).handle();

  // The arrows are children of this object, so switching it hides or shows all four at once. It
  // stays at the panel's origin, which is why at() works for them too.
  Object& pad = root.addChild("m_btnPanelMove");
  canvas.m_btnPanelMove = pad.handle();
  const std::pair<const char*, const char*> arrows[] = {
      {"onLeftBtn", "ui/left"}, {"onupBtn", "ui/up"}, {"ondownBtn", "ui/down"}, {"onRightBtn", "ui/right"}};
  // Nudge, scale and turn repeat while held.
  for (int i = 0; i < 4; ++i)
    ui::button(pad, arrows[i].first, at(1 + i, 0), kBtn, "", arrows[i].second, c, arrows[i].first, Style::Icon)
        .get<Button>()
        ->repeats = true;

  struct Item {
    const char* op;
    const char* icon;
    int column, row;
    bool repeats;
  };
  // Each row gives operation, icon, column, row and whether holding the button repeats it. The
  // operation also names the object, so renaming one here changes both the binding and the child's
  // name. Steps that should happen once per press, such as copy, delete and reorder, do not
  // repeat.
  const Item edits[] = {{"onDuplicateBtn", "ui/duplicate", 6, 0, false},
                        {"onDelBtn", "ui/delete", 7, 0, false},
                        {"onpannBtn", "ui/zoom_out", 0, 1, true},
                        {"onzoomBtn", "ui/zoom_in", 1, 1, true},
                        // +5 degrees turns counter-clockwise on the screen, -5 clockwise.
                        {"onRRoBtn", "ui/turn_ccw", 2, 1, true},
                        {"onLRoBtn", "ui/turn_cw", 3, 1, true},
                        // The selected jewel's place in the drawing order.
                        {"onFrontBtn", "ui/layer_front", 4, 1, false},
                        {"onForwardBtn", "ui/layer_forward", 5, 1, false},
                        {"onBackwardBtn", "ui/layer_backward", 6, 1, false},
                        {"onToBackBtn", "ui/layer_back", 7, 1, false}};
  for (auto& it : edits) {
    Object& b = ui::button(root, it.op, at(it.column, it.row), kBtn, "", it.icon, c, it.op, Style::Icon);
    b.get<Button>()->repeats = it.repeats;
    // The std::string makes this compare the text; two char pointers would compare addresses.
    if (std::string(it.op) == "onDelBtn") b.get<Shape>()->fill = {1.0f, 0.88f, 0.90f, 0.95f};
  }
  root.setActive(false);
  // The clear-all button of the selection panel uses this handle to fold the panel away.
  canvas.m_moveBtnPanel = root.handle();
  return root;
}
