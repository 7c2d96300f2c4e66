/*
 * Builds the object trees of the gallery browser and the upload question, and stores handles to
 * the parts their components work with later. A button is tied to its component by an operation
 * name, so the names here must match those the component registers. Within one parent, later
 * children lie above earlier ones, which makes the order of the calls matter for taps. Both panels
 * are returned hidden, and wireGalleryPanels() then gives them, and the canvases built here, the
 * message panel.
 */
#include "gallery/GalleryLayouts.h"

#include <string>

#include "common/panels/PanelLayouts.h"
#include "editor/EditorLayouts.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/Text.h"
#include "platform/UiKit.h"

using ui::Style;
using ui::Theme;

namespace {

// The canvas is 1500 x 1100 units.
constexpr Vec2 kCanvasSize{1500, 1100};
constexpr float kEntryW = 620, kEntryH = 560;
// Fits the 1500 x 1100 canvas into an entry: 555 x 407 units, within a stage 596 wide.
constexpr float kEntryPreviewScale = 0.37f;
// Gives 1050 x 770 units, which leaves 35 at the sides and 30 above and below in the 1120 x 830
// stage of the confirmation.
constexpr float kConfirmPreviewScale = 0.7f;

// The scale sits on a holder object around the canvas, so the canvas itself keeps working in its
// own 1500 x 1100 units at any preview size.
obj_tiaraPanel& previewCanvas(Object& parent, const std::string& name, Vec2 pos, float scale) {
  Object& holder = parent.addChild(name + "Rect");
  holder.position = {pos.x, pos.y, 0};
  holder.scale = {scale, scale, 1};
  holder.size = kCanvasSize;
  return buildTiaraCanvas(holder, name, false);
}

// A sort button: the icon above its label.
Object& sortButton(Object& parent, int mode, const char* icon, const char* text, float x, Handle<Component> panel) {
  // Serves as both the object's name and the operation sent to the panel, for example "onMode2"
  // for mode 2.
  const std::string op = "onMode" + std::to_string(mode);
  Object& b = ui::button(parent, op, {x, 0}, {300, 190}, "", icon, panel, op, Style::Secondary);
  // The button is made without text, and its icon is moved up by 28 to leave room for the label
  // added below.
  if (Object* i = b.child("icon")) {
    i->position.y = 28;
    i->size = {100, 100};
  }
  ui::label(b, "label", {0, -58}, {290, 60}, text, 44, Theme::ink, true);
  return b;
}

// Builds one hidden entry. Its buttons call the entry component, not the gallery panel; the entry
// reaches the panel through m_obj_networkPanel.
pref_networkPanel& buildEntry(Object& parent, int index, Vec2 pos, obj_networkPanel& panel) {
  Object& root = parent.addChild("m_pref_networkPanel" + std::to_string(index));
  root.position = {pos.x, pos.y, 0};
  root.size = {kEntryW, kEntryH};
  auto& entry = root.add<pref_networkPanel>();
  Handle<Component> self = entry.handleAs<Component>();
  entry.m_obj_networkPanel = panel.handleAs<obj_networkPanel>();
  ui::box(root, "frame", {0, 0}, {kEntryW, kEntryH}, Theme::soft, 36, Theme::paperEdge, 5);
  // The stage's top edge is 12 below the frame's. The 30 taken off its height is that margin,
  // another 12 under the bottom row and a gap of 6 between the two, whatever kTouchSide is.
  constexpr float kStageH = kEntryH - kTouchSide - 30, kStageY = kEntryH / 2 - 12 - kStageH / 2;
  ui::box(root, "stage", {0, kStageY}, {kEntryW - 24, kStageH}, {1, 1, 1, 0.85f}, 28, Theme::paperEdge, 3);
  entry.m_obj_tiaraPanel =
      previewCanvas(root, "m_previewCanvas", {0, kStageY}, kEntryPreviewScale).handleAs<obj_tiaraPanel>();
  // Above the drawing, so a tap on it opens the download rather than reaching a jewel.
  ui::button(root, "onSelectSW", {0, kStageY}, {kEntryW - 24, kStageH}, "", "", self, "onSelectSW", Style::Clear);
  // In the drawing's top corner, apart from the counts row below; above the tap area, so it
  // copies the link rather than opening the download.
  constexpr Vec2 kBtn{kTouchSide, kTouchSide};
  // Centred 96 in from the right and top edges, at (214, 184).
  ui::button(root, "onCopyLink", {kEntryW / 2 - 96, kEntryH / 2 - 96}, kBtn, "", "ui/link", self, "onCopyLink",
             Style::Icon);

  // Centre of the bottom row: half a button above a margin of 12. The like button keeps the same
  // margin from the left edge.
  const float y = -kEntryH / 2 + 12 + kTouchSide / 2;
  const float left = -kEntryW / 2 + 12 + kTouchSide / 2;
  // The heart under the like button stays when the design is already liked.
  ui::picture(root, "liked", "ui/like", {left, y}, {90, 90}, Theme::accent);
  entry.m_goodBtn = ui::button(root, "onGood", {left, y}, kBtn, "", "ui/like", self, "onGood", Style::Icon).handle();
  Object& good = ui::label(root, "m_goodCnt", {-60, y}, {120, 80}, "0", 50, Theme::ink, true);
  good.get<Text>()->align = Text::Align::Left;
  entry.m_goodCnt = good.get<Text>()->handleAs<Text>();
  ui::picture(root, "dlIcon", "ui/download", {20, y}, {64, 64}, Theme::accentDark);
  Object& dl = ui::label(root, "m_dlCnt", {110, y}, {110, 80}, "0", 50, Theme::ink, true);
  dl.get<Text>()->align = Text::Align::Left;
  entry.m_dlCnt = dl.get<Text>()->handleAs<Text>();
  // left is negative, so -left mirrors the like button's place at the right end of the row.
  ui::button(root, "onTuuhou", {-left, y}, kBtn, "", "ui/report", self, "onTuuhou", Style::Icon);
  root.setActive(false);
  return entry;
}

}  // namespace

// Two canvases are easily confused here: m_obj_tiaraPanel is the main canvas passed in, while
// m_obj_tiaraPanelNW is the preview built below for the confirmation.
obj_networkPanel& buildNetworkPanel(Object& parent, Handle<Component> main, obj_tiaraPanel& mainCanvas) {
  Object& root = parent.addChild("m_obj_networkPanel");
  auto& panel = root.add<obj_networkPanel>();
  Handle<Component> self = panel.handleAs<Component>();
  panel.m_go_Main = main;
  panel.m_obj_tiaraPanel = mainCanvas.handleAs<obj_tiaraPanel>();

  Object& card = ui::dialog(root, 1380, 2460);
  // Kept so that the list can be hidden alone. The confirmations and the indicator are children of
  // root, not of this card, and can show without it.
  panel.m_listCard = card.handle();
  ui::label(card, "title", {0, 1120}, {1000, 120}, "Gallery", 80, Theme::ink, true);
  ui::button(card, "hidePanl", {580, 1120}, {kTouchSide, kTouchSide}, "", "ui/close", self, "hidePanl", Style::Icon);

  Object& sorts = card.addChild("sortButtons");
  sorts.position = {0, 940, 0};
  // Mode n is stored at index n - 1. Centres are 328 apart and buttons 300 wide, so 28 stays free
  // between them.
  panel.m_modeBtnArr = {sortButton(sorts, 1, "ui/sort_new", "New", -492, self).handle(),
                        sortButton(sorts, 2, "ui/sort_like", "Popular", -164, self).handle(),
                        sortButton(sorts, 3, "ui/sort_dl", "Downloads", 164, self).handle(),
                        sortButton(sorts, 4, "ui/sort_trend", "Trending", 492, self).handle()};

  for (int i = 0; i < obj_networkPanel::PAGEITEMCNT; ++i) {
    const int row = i / 2;
    // Even indices go left and odd ones right, with rows 600 apart: index 3 is in row 1 at (335,
    // -110). That leaves gaps of 50 between columns and 40 between rows.
    const Vec2 pos{(i % 2 == 0 ? -1.0f : 1.0f) * 335.0f, 490.0f - float(row) * 600.0f};
    panel.m_pref_networkPanelArr[size_t(i)] = buildEntry(card, i, pos, panel).handleAs<pref_networkPanel>();
  }

  Object& left = ui::button(card, "m_leftBtn", {-330, -1110}, {kTouchSide, kTouchSide}, "", "ui/page_prev", self,
                            "onLeft", Style::Icon);
  // Both page buttons start hidden, as no page has been loaded yet.
  left.setActive(false);
  panel.m_leftBtn = left.handle();
  Object& right = ui::button(card, "m_rightBtn", {330, -1110}, {kTouchSide, kTouchSide}, "", "ui/page_next", self,
                             "onRight", Style::Icon);
  right.setActive(false);
  panel.m_rightBtn = right.handle();
  Object& page = ui::label(card, "m_pageText", {0, -1110}, {420, 110}, "", 64, Theme::ink, true);
  panel.m_pageText = page.get<Text>()->handleAs<Text>();

  // The download confirmation, with a larger preview of the design.
  Object& dl = root.addChild("m_dlDataKakuninnPanel");
  Object& dlCard = ui::dialog(dl, 1240, 1420);
  ui::box(dlCard, "stage", {0, 200}, {1120, 830}, {1, 1, 1, 0.9f}, 36, Theme::paperEdge, 4);
  panel.m_obj_tiaraPanelNW =
      previewCanvas(dlCard, "m_obj_tiaraPanelNW", {0, 200}, kConfirmPreviewScale).handleAs<obj_tiaraPanel>();
  ui::label(dlCard, "text", {0, -360}, {1140, 200},
            "Take this design into the editor?\nYour current design will be replaced.", 52, Theme::ink, true);
  ui::button(dlCard, "hidedlDataKakuninnPanel", {-280, -580}, {460, kTouchSide}, "Cancel", "ui/close", self,
             "hidedlDataKakuninnPanel", Style::Secondary);
  ui::button(dlCard, "selectItem2", {280, -580}, {460, kTouchSide}, "Download", "ui/download", self, "selectItem2");
  dl.setActive(false);
  panel.m_dlDataKakuninnPanel = dl.handle();

  // "onTuuhou" goes to the panel here, as self is the panel. The entry's report button uses the
  // same name but calls the entry.
  panel.m_tuuhouKakuninnPanel = ui::question(root, "m_tuuhouKakuninnPanel", "Report this design\nas inappropriate?",
                                             self, "onTuuhou", "Report", "closeTuuhou", "ui/report")
                                    .handle();
  // Added after the list and both confirmations, so it lies above them.
  Object& indicator = buildIndicator(root, "m_Indicator", "Loading", true);
  panel.m_Indicator = indicator.handle();
  root.setActive(false);
  return panel;
}

// The main canvas is only referenced, as the source of the design to post; this panel has no
// preview of its own.
obj_sharePanel& buildSharePanel(Object& parent, obj_tiaraPanel& mainCanvas) {
  Object& root = parent.addChild("m_obj_sharePanel");
  auto& panel = root.add<obj_sharePanel>();
  Handle<Component> self = panel.handleAs<Component>();
  panel.m_obj_tiaraPanel = mainCanvas.handleAs<obj_tiaraPanel>();
  Object& card = ui::dialog(root, 1100, 640);
  ui::picture(card, "icon", "ui/upload", {0, 200}, {130, 130}, Theme::accent);
  ui::label(card, "text", {0, 40}, {980, 160}, "Post this design to the gallery?", 62, Theme::ink, true);
  ui::button(card, "hidePanl", {-250, -200}, {420, kTouchSide}, "Cancel", "ui/close", self, "hidePanl",
             Style::Secondary);
  ui::button(card, "onShare", {250, -200}, {420, kTouchSide}, "Post", "ui/upload", self, "onShare");
  panel.m_Indicator = buildIndicator(root, "m_Indicator", "Posting", true).handle();
  root.setActive(false);
  return panel;
}

// Needs both panels built, since it walks the handles they stored. The main canvas is not given
// the message panel here.
void wireGalleryPanels(obj_networkPanel& gallery, obj_sharePanel& share, Handle<obj_msgPanel> msg) {
  gallery.m_obj_msgPanel = msg;
  share.m_obj_msgPanel = msg;
  if (gallery.m_obj_tiaraPanelNW) gallery.m_obj_tiaraPanelNW->m_obj_msgPanel = msg;
  for (auto& entry : gallery.m_pref_networkPanelArr)
    if (entry && entry->m_obj_tiaraPanel) entry->m_obj_tiaraPanel->m_obj_msgPanel = msg;
}
