#pragma once
// Layouts of the editor's panels. A tiara canvas is built the same way wherever it appears:
// the editor's main canvas and the small previews of save slots and gallery entries.
#include <string>

#include "editor/obj_backColorPanel.h"
#include "editor/obj_selectPanel.h"
#include "editor/obj_tiaraPanel.h"

class Object;

// The canvas is 1500 x 1100 units (the base pictures' size) with the jewel layer's origin at
// its centre.
obj_tiaraPanel& buildTiaraCanvas(Object& parent, const std::string& name, bool isMain);
// The selection panel with its palettes (from the parts catalogue), colour buttons, picker,
// mode buttons, the jewel count and the clear-all control "delAllJW". `previewTarget` is the
// component whose "onPREVIEWBtn" the preview button calls.
obj_selectPanel& buildSelectPanel(Object& parent, obj_tiaraPanel& canvas, Handle<Component> previewTarget);
// The move-button panel of the main canvas, hidden: cross toggle, direction pad, grow and
// shrink, turn both ways and delete, all bound to the canvas. Sets the canvas's handles.
Object& buildMoveBtnPanel(Object& parent, obj_tiaraPanel& canvas);
