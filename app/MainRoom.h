#pragma once
// The editor screen's part for designing together: the operations the room buttons bind to and
// scripts call (onRoomCreate, onRoomJoin CODE, onRoomLeave), handed to the screen's
// RoomSession, and a room named at launch (--room CODE, the page's ?room=CODE), joined once
// the screen is up. Owned by go_Main.
#include <string>

#include "platform/Handle.h"
#include "room/RoomSession.h"

class go_Main;

class MainRoom {
 public:
  explicit MainRoom(go_Main& screen) : screen_(screen) {}

  // Makes a room for the current design (the gallery's checks first: a device id and a server
  // of this app's version).
  void onRoomCreate();
  void onRoomJoin(const std::string& code);
  void onRoomLeave();
  // Joins the room named at launch, if any, once.
  void joinLinked();

  // The room named at launch, "" when none.
  static std::string g_linkedRoom;

  Handle<RoomSession> m_session;

 private:
  go_Main& screen_;
};
