#pragma once
// Layout of the editor's background: the two full-screen layers, built directly above the
// screen's backdrop, and the background panel, built with the other panels.
#include "editor/obj_backColorPanel.h"

class Object;

struct BackLayers {
  Object* colour = nullptr;   // m_obj_backImg, the plain colour layer
  Object* pattern = nullptr;  // m_obj_backImg2, above it: the pattern picture
};

// The pattern shown when the editor screen starts; its tints are the pickers' first colours.
constexpr int32_t kFirstBackPattern = 110009;

BackLayers buildBackLayers(Object& parent);
// The panel card in the lower part of the screen (where the selection panel sits), hidden, with
// its two pickers and one button a pattern of the catalogue. `backdrop` is the screen's
// transparency backdrop, kept as the panel's m_toumeiImg.
obj_backColorPanel& buildBackColorPanel(Object& parent, const BackLayers& layers, Handle<Image> backdrop);
