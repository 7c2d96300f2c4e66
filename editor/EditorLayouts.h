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
obj_selectPanel& buildSelectPanel(Object& parent, obj_tiaraPanel& canvas);
