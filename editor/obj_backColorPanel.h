#pragma once
// The background behind the tiara: a plain colour layer and a pattern layer above it, each
// tinted by its own picker. Pattern 110001 means no background (both layers hidden). The
// background is not part of the design: it lives as long as the editor screen.
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/DesignHistory.h"
#include "platform/ColorPicker.h"
#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Object.h"

class obj_backColorPanel : public Component {
 public:
  static constexpr int32_t NO_BACK_ID = 110001;

  const char* typeName() const override { return "obj_backColorPanel"; }
  void awake() override;
  // Makes the pickers notify doColorPick / doColorPick2. The layout calls it as the scene is
  // built: the panel starts hidden, so its own start() would wait for the first opening.
  void registerPickers();
  void openPanel();
  void hidePanel();
  void doColorPick();
  void doColorPick2();
  void doSelectItem(int32_t itemID);
  // The two layers' tints and the chosen pattern, as the edit history keeps them, and putting
  // them back without touching either picker.
  DesignState::Back layers() const;
  void restoreLayers(const DesignState::Back& back);
  // Told before each change of the background, so the edit history can record it.
  std::function<void(DesignHistory::Kind)> m_noteEdit;
  // The chosen pattern id (0 until one is chosen: the layout's first pattern shows).
  int32_t m_nowPtnID = 0;

  Handle<Image> m_backImg;
  Handle<Image> m_backImg2;
  Handle<Image> m_toumeiImg;
  Handle<Object> m_obj_backImg;
  Handle<Object> m_obj_backImg2;
  Handle<ColorPicker> m_colorPicker;
  Handle<ColorPicker> m_colorPicker2;
  bool m_istoumei = false;

  // The highlight frame of each pattern button, by pattern id: shown on the chosen one.
  std::vector<std::pair<int32_t, Handle<Object>>> m_ptnFrames;

 private:
  void markChosen(int32_t itemID);
};
