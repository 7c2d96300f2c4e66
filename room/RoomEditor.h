#pragma once
// The editor's design in a room's form, and a room's design shown in the editor. The editor's
// design is the model's base and jewels (DesignModel) and the background panel's layers; a
// jewel's edit id is its id in the room.
#include "editor/obj_backColorPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "platform/core/RoomDesign.h"

// What the editor shows now; the background is the room's default without a panel.
RoomDesign editorRoomDesign(const obj_backColorPanel* back);
// Writes `target` into the editor with the fewest changes that reach it: a moved or tinted
// jewel is edited in place (its view follows, a drag on it goes on), a removed one goes, an
// added one comes unselected, and only a changed drawing order puts the jewels in whole. The
// history's open step is closed first and nothing of it becomes a step, so undo keeps to the
// person's own edits. The selected jewel stays selected while it exists.
void showRoomDesign(obj_tiaraPanel& canvas, obj_backColorPanel* back, const RoomDesign& target);
