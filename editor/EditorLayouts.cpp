#include "editor/EditorLayouts.h"

#include <algorithm>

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

constexpr float kListW = 1340, kListH = 440, kListY = -205;
constexpr int kColumns = 6;
constexpr float kCellW = kListW / kColumns;

// A vertical scroll list whose content holds `count` cells of `cellH` in kColumns columns.
ScrollList& makeList(Object& parent, const std::string& name, int count, float cellH) {
  Object& o = parent.addChild(name);
  o.position = {0, kListY, 0};
  o.size = {kListW, kListH};
  auto& list = o.add<ScrollList>();
  const int rows = (count + kColumns - 1) / kColumns;
  list.contentLength = rows * cellH + 20;
  return list;
}

Vec2 cellPos(int index, float cellH) {
  const int row = index / kColumns, col = index % kColumns;
  return {-kListW / 2 + kCellW * (col + 0.5f), kListH / 2 - 10 - cellH * (row + 0.5f)};
}

pref_selectItemPanel& paletteButton(Object& content, const std::string& name, Vec2 pos, Vec2 size,
                                    obj_selectPanel& panel) {
  Object& o = ui::box(content, name, pos, size, {1, 1, 1, 0.9f}, 28, Theme::paperEdge, 4);
  auto& item = o.add<pref_selectItemPanel>();
  item.m_obj_selectPanel = panel.handleAs<obj_selectPanel>();
  o.add<Button>().bind(item.handleAs<Component>(), "onBtnPush");
  return item;
}

Object& colourButton(Object& parent, int k, Vec2 pos, obj_selectPanel& panel, Handle<Image>& swatch,
                     Handle<Object>& frame) {
  const std::string n = std::to_string(k);
  Object& b = ui::button(parent, "m_colorBtn" + n, pos, {104, 104}, "", "", panel.handleAs<Component>(),
                         "onColorBtn" + n, Style::Secondary);
  b.get<Shape>()->radius = 26;
  Object& sw = b.addChild("m_img_colorBtn" + n);
  sw.size = {72, 72};
  auto& img = sw.add<Image>();
  img.fillWhenEmpty = true;
  swatch = img.handleAs<Image>();
  ui::label(b, "number", {0, -98}, {60, 44}, n, 36, Theme::ink, true);
  Object& f = ui::picture(b, "m_colorBtnWaku" + n, "ui/highlight_frame", {0, 0}, {136, 136}, Theme::accent);
  f.setActive(false);
  frame = f.handle();
  return b;
}

}  // namespace

obj_tiaraPanel& buildTiaraCanvas(Object& parent, const std::string& name, bool isMain) {
  Object& root = parent.addChild(name);
  root.size = {TiaraFrame::kWidth, TiaraFrame::kHeight};
  auto& canvas = root.add<obj_tiaraPanel>();
  canvas.m_isMain = isMain;
  if (isMain) canvas.observeModel();
  // A small preview keeps its jewels inside its own box, however far out a design put them.
  if (!isMain) root.add<Clip>();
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
    zone.position = {0, obj_tiaraPanel::kDeleteBelowY - 600, 0};
    zone.size = {2400, 1200};
    auto& shape = zone.add<Shape>();
    shape.radius = 0;
    shape.border = {0.86f, 0.18f, 0.26f, 0.9f};
    shape.borderWidth = 6;
    ui::label(zone, "caption", {0, 480}, {1400, 140}, "Drop here to delete", 84, {0.55f, 0.05f, 0.12f, 1}, true);
    zone.setActive(false);
    canvas.m_deleteZone = zone.handle();
    canvas.m_deleteZoneShape = shape.handleAs<Shape>();
  }
  Object& jewels = root.addChild("m_Rect_jewePanel");
  jewels.size = {1600, 2440};
  canvas.m_Rect_jewePanel = jewels.handle();
  if (isMain) {
    // Snapping guides over the jewels: the centre line, and the line to a jewel's mirror place.
    auto guide = [&](const char* name, Vec2 size) {
      Object& g = root.addChild(name);
      g.size = size;
      auto& line = g.add<Shape>();
      line.fill = Theme::gold;
      line.radius = 0;
      g.setActive(false);
      return g.handle();
    };
    canvas.m_guideCentre = guide("m_guideCentre", {8, 2440});
    canvas.m_guideMirror = guide("m_guideMirror", {100, 8});
  }
  return canvas;
}

obj_selectPanel& buildSelectPanel(Object& parent, obj_tiaraPanel& canvas, Handle<Component> previewTarget) {
  Object& root = ui::box(parent, "m_obj_selectPanel", {0, -830}, {1400, 880});
  auto& panel = root.add<obj_selectPanel>();
  panel.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();
  Handle<Component> self = panel.handleAs<Component>();

  // Header: the mode caption or buttons, the count and the clear-all control.
  Object& caption = ui::label(root, "m_Indicatorcc", {-405, 370}, {490, 90}, "Choose a base", 54, Theme::ink, true);
  caption.get<Text>()->align = Text::Align::Left;
  panel.m_Indicatorcc = caption.handle();
  Object& back =
      ui::button(root, "m_backBtn", {-500, 370}, {340, 110}, "Bases", "ui/back", self, "onBackBtn", Style::Secondary);
  back.setActive(false);
  panel.m_backBtn = back.handle();
  panel.m_nextBtn =
      ui::button(root, "m_nextBtn", {490, 370}, {360, 110}, "Jewels", "ui/next", self, "onNextBtn").handle();
  Object& preview =
      ui::button(root, "m_previewBtn", {490, 370}, {360, 110}, "Preview", "ui/preview", previewTarget, "onPREVIEWBtn");
  preview.setActive(false);
  panel.m_previewBtn = preview.handle();

  Object& cnt = ui::label(root, "m_cntText", {-60, 370}, {230, 80}, "0 / 100", 50, Theme::ink, true);
  panel.m_cntText = cnt.get<Text>()->handleAs<Text>();
  // Clearing also refreshes the count and folds away the move buttons, which the canvas's
  // delAllJW leaves to its caller.
  Object& clear = ui::button(root, "delAllJW", {190, 370}, {220, 96}, "Clear", "ui/clear", {}, "", Style::Secondary);
  clear.get<Button>()->onClick([c = canvas.handleAs<obj_tiaraPanel>()] {
    if (!c) return;
    const bool hadJewels = !c->jewels().empty();
    c->delAllJW();
    c->updateCnt();
    if (c->m_moveBtnPanel) c->m_moveBtnPanel->setActive(false);
    if (hadJewels && c->m_undoNotice)
      c->m_undoNotice->openNotice("Design cleared", [c] {
        if (c) c->onUndoBtn();
      });
  });

  // Undo and redo, at the right of the canvas; hidden with the panel in preview.
  ui::button(root, "onUndoBtn", {640, 1250}, {112, 112}, "", "ui/undo", canvas.handleAs<Component>(), "onUndoBtn",
             Style::Icon);
  ui::button(root, "onRedoBtn", {640, 1120}, {112, 112}, "", "ui/redo", canvas.handleAs<Component>(), "onRedoBtn",
             Style::Icon);
  Object& symmetry = ui::button(root, "onSymmetryBtn", {640, 990}, {112, 112}, "", "ui/symmetry",
                                canvas.handleAs<Component>(), "onSymmetryBtn", Style::Icon);
  canvas.m_symmetryBtnShape = symmetry.get<Shape>()->handleAs<Shape>();

  // Colour row: the picker and colour buttons 1 to 3.
  Object& pickerObj = root.addChild("m_colorPicker");
  pickerObj.position = {-205, 165, 0};
  pickerObj.size = {930, 280};
  auto& picker = pickerObj.add<ColorPicker>();
  panel.m_colorPicker = picker.handleAs<ColorPicker>();
  panel.m_colorBtn1 = colourButton(root, 1, {355, 190}, panel, panel.m_img_colorBtn1, panel.m_colorBtnWaku1).handle();
  panel.m_colorBtn2 = colourButton(root, 2, {480, 190}, panel, panel.m_img_colorBtn2, panel.m_colorBtnWaku2).handle();
  panel.m_colorBtn3 = colourButton(root, 3, {605, 190}, panel, panel.m_img_colorBtn3, panel.m_colorBtnWaku3).handle();
  panel.m_colorBtn2->setActive(false);
  panel.m_colorBtn3->setActive(false);

  // The four buttons without function, never shown.
  const std::pair<const char*, const char*> idle[] = {
      {"m_zoomBtn", "ui/zoom_in"}, {"m_pannBtn", "ui/zoom_out"}, {"m_upBtn", "ui/up"}, {"m_downBtn", "ui/down"}};
  Handle<Object>* idleHandles[] = {&panel.m_zoomBtn, &panel.m_pannBtn, &panel.m_upBtn, &panel.m_downBtn};
  const char* idleOps[] = {"onzoomBtn", "onpannBtn", "onupBtn", "ondownBtn"};
  for (int i = 0; i < 4; ++i) {
    Object& b = ui::button(root, idle[i].first, {355.0f + 125 * (i % 2), 60.0f}, {90, 90}, "", idle[i].second, self,
                           idleOps[i], Style::Icon);
    b.setActive(false);
    *idleHandles[i] = b.handle();
  }

  // The palettes, from the parts catalogue.
  const PartsCatalogue& parts = PartsCatalogue::shipped();
  constexpr float baseCellH = 170, jewelCellH = 210;
  ScrollList& bases = makeList(root, "m_baseScrollView", int(parts.bases.size()), baseCellH);
  panel.m_baseScrollView = bases.object().handle();
  for (size_t i = 0; i < parts.bases.size(); ++i) {
    const CatalogueItem& it = parts.bases[i];
    auto& item = paletteButton(bases.content(), "base_" + std::to_string(it.id), cellPos(int(i), baseCellH),
                               {kCellW - 14, baseCellH - 14}, panel);
    item.m_itemType = 1;
    item.m_itemID = it.id;
    item.m_itemColortype = std::clamp(it.colorType, 1, 3);
    item.m_defaultscale = 1.0f;
    item.m_itemIndex = int32_t(i);
    for (int k = 1; k <= item.m_itemColortype; ++k) {
      Object& layer = ui::picture(item.object(), "layer" + std::to_string(k),
                                  "tiara/base/" + std::to_string(it.id) + "_" + std::to_string(k), {0, 0},
                                  {kCellW - 30, baseCellH - 30}, kBaseLayerTint[k - 1]);
      if (k == 1) item.m_itemImg = layer.get<Image>()->handleAs<Image>();
    }
    Object& frame = ui::picture(item.object(), "m_wakuImg", "ui/highlight_frame", {0, 0}, {kCellW - 6, baseCellH - 6},
                                Theme::accent);
    frame.get<Image>()->preserveAspect = false;
    frame.setActive(false);
    item.m_wakuImg = frame.handle();
    panel.m_pref_selectItembaseArr.push_back(item.handleAs<pref_selectItemPanel>());
  }

  ScrollList& jewels = makeList(root, "m_jewelScrollView", int(parts.jewels.size()), jewelCellH);
  panel.m_jewelScrollView = jewels.object().handle();
  for (size_t i = 0; i < parts.jewels.size(); ++i) {
    const CatalogueItem& it = parts.jewels[i];
    auto& item = paletteButton(jewels.content(), "jewel_" + std::to_string(it.id), cellPos(int(i), jewelCellH),
                               {kCellW - 24, jewelCellH - 20}, panel);
    item.m_itemType = 10;
    item.m_itemID = it.id;
    item.m_itemColortype = it.colorType;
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

Object& buildMoveBtnPanel(Object& parent, obj_tiaraPanel& canvas) {
  Object& root = parent.addChild("m_moveBtnPanel");
  root.position = {0, -290, 0};
  Handle<Component> c = canvas.handleAs<Component>();
  ui::box(root, "plate", {0, 0}, {1400, 160}, {1, 1, 1, 0.78f}, 80, Theme::paperEdge, 4);
  constexpr Vec2 kBtn{112, 112};

  canvas.m_zyuuziBtnOn =
      ui::button(root, "m_zyuuziBtnOn", {-620, 0}, kBtn, "", "ui/cross", c, "onzyuuziBtn", Style::Icon).handle();
  canvas.m_zyuuziBtnOn->setActive(false);
  canvas.m_zyuuziBtnOff =
      ui::button(root, "m_zyuuziBtnOff", {-620, 0}, kBtn, "", "ui/close", c, "offzyuuziBtn", Style::Icon).handle();

  Object& pad = root.addChild("m_btnPanelMove");
  canvas.m_btnPanelMove = pad.handle();
  const std::pair<const char*, const char*> arrows[] = {
      {"onLeftBtn", "ui/left"}, {"onupBtn", "ui/up"}, {"ondownBtn", "ui/down"}, {"onRightBtn", "ui/right"}};
  // Nudge, scale and turn repeat while held.
  for (int i = 0; i < 4; ++i)
    ui::button(pad, arrows[i].first, {-480.0f + 125 * i, 0}, kBtn, "", arrows[i].second, c, arrows[i].first,
               Style::Icon)
        .get<Button>()
        ->repeats = true;

  struct Item {
    const char* op;
    const char* icon;
    float x;
  };
  const Item edits[] = {{"onpannBtn", "ui/zoom_out", 60},
                        {"onzoomBtn", "ui/zoom_in", 185},
                        // +5 degrees turns counter-clockwise on the screen, -5 clockwise.
                        {"onRRoBtn", "ui/turn_ccw", 335},
                        {"onLRoBtn", "ui/turn_cw", 460},
                        {"onDelBtn", "ui/delete", 620}};
  for (auto& it : edits) {
    Object& b = ui::button(root, it.op, {it.x, 0}, kBtn, "", it.icon, c, it.op, Style::Icon);
    if (std::string(it.op) == "onDelBtn") b.get<Shape>()->fill = {1.0f, 0.88f, 0.90f, 0.95f};
    else b.get<Button>()->repeats = true;
  }

  // The selected jewel's copy and layer order, in a column at the left of the canvas.
  const std::pair<const char*, const char*> column[] = {{"onDuplicateBtn", "ui/duplicate"},
                                                        {"onFrontBtn", "ui/layer_front"},
                                                        {"onForwardBtn", "ui/layer_forward"},
                                                        {"onBackwardBtn", "ui/layer_backward"},
                                                        {"onToBackBtn", "ui/layer_back"}};
  for (size_t i = 0; i < std::size(column); ++i)
    ui::button(root, column[i].first, {-640, 720.0f - 130 * float(i)}, kBtn, "", column[i].second, c, column[i].first,
               Style::Icon);
  root.setActive(false);
  canvas.m_moveBtnPanel = root.handle();
  return root;
}
