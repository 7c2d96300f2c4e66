/*
 * Hands the room operations to the screen's RoomSession, doing nothing while none is set, and
 * joins the room named at launch as soon as the tutorial and the restore question are closed.
 */
#include "app/MainRoom.h"

#include <utility>

#include "app/App.h"
#include "app/go_Main.h"
#include "common/util/util.h"
#include "platform/Host.h"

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

Task MainRoom::joinLinked() {
  co_await nextFrame();
  auto open = [](const auto& panel) { return panel && panel->object().activeSelf(); };
  while (open(screen_.m_obj_ttrPanel) || open(screen_.m_restorePanel)) co_await nextFrame();
  if (g_launchRoom.empty()) co_return;
  hostLinkFollowed();
  // The exchange empties g_launchRoom before the join begins, so a later joinLinked() stops at the
  // check above.
  onRoomJoin(std::exchange(g_launchRoom, ""));
}
