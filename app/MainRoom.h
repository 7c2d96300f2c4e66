#pragma once
// The editor screen's part for designing together: the operations the room buttons bind to and
// scripts call (onRoomCreate, onRoomJoin CODE, onRoomLeave), handed to the screen's
// RoomSession, and the room named at launch (g_launchRoom: --room CODE, the page's
// ?room=CODE), joined once the screen is up. Owned by go_Main.
#include <string>

#include "platform/Handle.h"
#include "platform/Task.h"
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
  // Joins the room named at launch once no tutorial or question is open (the restore question
  // answered yes would otherwise put the kept design over the room's).
  Task joinLinked();

  Handle<RoomSession> m_session;

 private:
  go_Main& screen_;
};
