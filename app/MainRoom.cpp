#include "app/MainRoom.h"

#include <utility>

#include "app/go_Main.h"
#include "common/util/util.h"

std::string MainRoom::g_linkedRoom;

void MainRoom::onRoomCreate() {
  util::showAppXLog("onRoomCreate");
  if (!screen_.serverUsable() || !m_session) return;
  m_session->create();
}

void MainRoom::onRoomJoin(const std::string& code) {
  util::showAppXLog("onRoomJoin " + code);
  if (m_session) m_session->join(code);
}

void MainRoom::onRoomLeave() {
  util::showAppXLog("onRoomLeave");
  if (m_session) m_session->leave();
}

void MainRoom::joinLinked() {
  if (g_linkedRoom.empty()) return;
  onRoomJoin(std::exchange(g_linkedRoom, ""));
}
