/*
 * Builds the question asked before saving and the dialog of saved designs, which holds one entry
 * with its own small tiara canvas for each save slot. Buttons reach their component through a
 * handle and a method name given as text, so renaming such a method means changing the text here
 * too. The dialog and its entries start inactive. wireSelectDataPanel has to run after the dialog
 * is built, since it passes the message panel to the entries' canvases.
 */
#include "storage/StorageLayouts.h"

#include <string>

#include "common/panels/PanelLayouts.h"
#include "editor/EditorLayouts.h"
#include "platform/Shape.h"
#include "platform/UiKit.h"

using ui::Style;
using ui::Theme;

namespace {

// At the preview scale the canvas measures 570 x 418, which leaves 50 across and 102 down inside
// an entry.
constexpr float kEntryW = 620, kEntryH = 520;
// The canvas is 1500 x 1100; this fits it into an entry with a margin.
constexpr float kPreviewScale = 0.38f;

pref_loadItemPanel& buildEntry(Object& parent, int index, Vec2 pos) {
  Object& root = parent.addChild("m_pref_loadItemPanel" + std::to_string(index));
  root.position = {pos.x, pos.y, 0};
  root.size = {kEntryW, kEntryH};
  auto& entry = root.add<pref_loadItemPanel>();
  ui::box(root, "frame", {0, 0}, {kEntryW, kEntryH}, Theme::soft, 36, Theme::paperEdge, 5);
  Object& preview = root.addChild("preview");
  preview.scale = {kPreviewScale, kPreviewScale, 1};
  preview.size = {1500, 1100};
  entry.m_obj_tiaraPanel = buildTiaraCanvas(preview, "m_previewCanvas", false).handleAs<obj_tiaraPanel>();
  // Above the preview, so a tap anywhere on the entry selects it rather than a jewel.
  ui::button(root, "onSelect", {0, 0}, {kEntryW, kEntryH}, "", "", entry.handleAs<Component>(), "onSelect",
             Style::Clear);
  // Added after the full-size select button so that it lies on top of it in the upper right
  // corner, at (214, 164) from the centre.
  ui::button(root, "onDelItem", {kEntryW / 2 - 96, kEntryH / 2 - 96}, {kTouchSide, kTouchSide}, "", "ui/delete",
             entry.handleAs<Component>(), "onDelItem", Style::Icon);
  root.setActive(false);
  return entry;
}

}  // namespace

Object& buildSaveKakuninPanel(Object& parent, Handle<Component> main) {
  return ui::question(parent, "m_saveKakuninPanel", "Save this design?", main, "doSave", "Save", "hideSave");
}

obj_selectDataPanel& buildSelectDataPanel(Object& parent, Handle<Component> main, obj_tiaraPanel& mainCanvas) {
  Object& root = parent.addChild("m_obj_selectDataPanel");
  auto& panel = root.add<obj_selectDataPanel>();
  Handle<Component> self = panel.handleAs<Component>();
  panel.m_go_Main = main;
  panel.m_obj_tiaraPanel = mainCanvas.handleAs<obj_tiaraPanel>();

  Object& card = ui::dialog(root, 1360, 2140);
  ui::label(card, "title", {0, 930}, {1000, 120}, "Saved designs", 76, Theme::ink, true);
  ui::button(card, "hidePanl", {570, 930}, {kTouchSide, kTouchSide}, "", "ui/close", self, "hidePanl", Style::Icon);
  Object& nodata = ui::label(card, "m_nodataText", {0, 0}, {1100, 200}, "No saved designs yet", 64, Theme::ink);
  panel.m_nodataText = nodata.handle();
  for (int i = 0; i < util_SaveData::nowMaxSaveCnt; ++i) {
    const int row = i / 2;
    // Two columns filled row by row: i = 3 is row 1, right column, at (340, -10). The steps of 680
    // and 590 leave gaps of 60 and 70 between entries.
    const Vec2 pos{(i % 2 == 0 ? -1.0f : 1.0f) * 340.0f, 580.0f - float(row) * 590.0f};
    panel.m_pref_loadItemPanelArr[size_t(i)] = buildEntry(card, i, pos).handleAs<pref_loadItemPanel>();
  }

  // Both questions hang on the root after the card, so they appear above it.
  panel.m_loadDataKakuninnPanel =
      ui::question(root, "m_loadDataKakuninnPanel", "Load this design?\nThe design in the editor\nwill be replaced.",
                   self, "selectItem2", "Load", "selectItemClose")
          .handle();
  panel.m_delKakuninPanel =
      ui::question(root, "m_delKakuninPanel", "Delete this design?", self, "delItem2", "Delete", "hideKakuninn")
          .handle();
  root.setActive(false);
  return panel;
}

void wireSelectDataPanel(obj_selectDataPanel& panel, Handle<obj_msgPanel> msg) {
  panel.m_obj_msgPanel = msg;
  // setSaveData reports a record it cannot draw through its own canvas's message panel; without
  // this handle the problem would only be logged.
  for (auto& entry : panel.m_pref_loadItemPanelArr)
    if (entry && entry->m_obj_tiaraPanel) entry->m_obj_tiaraPanel->m_obj_msgPanel = msg;
}
