#pragma once
// The layout of designing together on the editor screen: the "Design together" button and the
// room's badge (both in `side`, the selection panel, so they go with it in preview), and the way
// in and the room's panel, two dialogs under `root`. The screen places them (MainScene.cpp).
#include "app/obj_roomPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "platform/Math.h"
#include "room/RoomSession.h"

class Object;

struct RoomLayout {
  // Where the button and the badge stand in the 9:16 design: the button at the canvas's left,
  // across from undo; the badge in the free band below the canvas.
  static constexpr Vec2 kButtonAt{-630, 760}, kBadgeAt{0, 90};
  static constexpr Vec2 kBadgeSize{760, 200}, kInfoSize{1100, 1320}, kJoinSize{1100, 1240};
};

obj_roomPanel& buildRoomPanel(Object& root, Object& side, Handle<Component> main);
// From now on the panels show the session as it stands, and the canvas outlines the jewels the
// other members have selected, each in that member's colour.
void wireRoomSession(RoomSession& session, obj_roomPanel& panel, obj_tiaraPanel& canvas);
