/*
 * Tints and shows the two background layers behind the tiara and keeps the highlight frame on the
 * chosen pattern's button. Picker changes arrive through the callbacks set in registerPickers,
 * pattern presses through the doSelectItem operation. These edits call m_noteEdit before they
 * touch a layer, so that layers() can still report the old look at that moment. restoreLayers puts
 * such a look back without noting a new edit.
 */
#include "editor/obj_backColorPanel.h"

#include <stdexcept>
#include <string>

#include "common/util/util.h"

void obj_backColorPanel::awake() {
  op("openPanel", [this] { openPanel(); });
  op("hidePanel", [this] { hidePanel(); });
  op("doColorPick", [this] { doColorPick(); });
  op("doColorPick2", [this] { doColorPick2(); });
  // The item id arrives as text. A press without an argument, or with text that std::stol refuses,
  // changes nothing.
  opWithArgs("doSelectItem", [this](const OpArgs& a) {
    try {
      if (!a.empty()) doSelectItem(int32_t(std::stol(a[0])));
    } catch (const std::exception&) {
    }
  });
}

void obj_backColorPanel::registerPickers() {
  if (m_colorPicker) m_colorPicker->onChange = [this] { doColorPick(); };
  if (m_colorPicker2) m_colorPicker2->onChange = [this] { doColorPick2(); };
  // Each picker shows its own layer's colour as the one it will replace.
  auto layerColour = [](Handle<Image> layer) {
    // The layer is read when the picker asks, not when this is set up, so the answer is the tint
    // of that moment.
    return [layer]() -> std::optional<Color> {
      if (layer) return layer->tint;
      return std::nullopt;
    };
  };
  if (m_colorPicker) m_colorPicker->replaced = layerColour(m_backImg);
  if (m_colorPicker2) m_colorPicker2->replaced = layerColour(m_backImg2);
}

void obj_backColorPanel::openPanel() { object().setActive(true); }
void obj_backColorPanel::hidePanel() { object().setActive(false); }

void obj_backColorPanel::doColorPick() {
  if (m_noteEdit) m_noteEdit(DesignHistory::Kind::BackColor);
  if (m_colorPicker && m_backImg) m_backImg->tint = m_colorPicker->color();
}

void obj_backColorPanel::doColorPick2() {
  if (m_noteEdit) m_noteEdit(DesignHistory::Kind::PatternColor);
  if (m_colorPicker2 && m_backImg2) m_backImg2->tint = m_colorPicker2->color();
}

DesignState::Back obj_backColorPanel::layers() const {
  DesignState::Back b;
  if (m_backImg) b.colour = m_backImg->tint;
  if (m_backImg2) b.pattern = m_backImg2->tint;
  b.patternID = m_nowPtnID;
  return b;
}

void obj_backColorPanel::restoreLayers(const DesignState::Back& back) {
  if (m_backImg) m_backImg->tint = back.colour;
  if (m_backImg2) m_backImg2->tint = back.pattern;
  if (back.patternID != m_nowPtnID && back.patternID != 0) {
    // The callback is taken out for the length of the call: doSelectItem notes an edit, and
    // putting an old state back must not be recorded as a new one.
    auto note = std::move(m_noteEdit);
    doSelectItem(back.patternID);
    m_noteEdit = std::move(note);
  }
}

void obj_backColorPanel::doSelectItem(int32_t itemID) {
  if (m_noteEdit) m_noteEdit(DesignHistory::Kind::Single);
  m_nowPtnID = itemID;
  if (itemID == NO_BACK_ID) {
    // The pattern layer keeps its picture for the next pattern choice.
    show(m_obj_backImg, false);
    show(m_obj_backImg2, false);
    m_istoumei = true;
  } else {
    show(m_obj_backImg, true);
    show(m_obj_backImg2, true);
    // A pattern without a picture leaves the layer empty; the colour layer still shows.
    if (m_backImg2) m_backImg2->setSprite("back/" + std::to_string(itemID));
    m_istoumei = false;
  }
  markChosen(itemID);
}

// Goes through every frame, so the earlier choice loses its highlight in the same pass.
void obj_backColorPanel::markChosen(int32_t itemID) {
  for (auto& [id, frame] : m_ptnFrames) show(frame, id == itemID);
}
