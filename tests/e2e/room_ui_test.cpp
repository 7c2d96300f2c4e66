// Guards against, with the real app in a window and the real server: "Design together" and
// "Start a room" tapped by the pointer not making a room, or its panel not showing the server's
// code and link; another member's selection (a frame from the room's WebSocket) not outlined
// on this screen, or the badge not showing that member's dot.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/AppRunner.h"
#include "tests/e2e/WindowRun.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/WsClient.h"

namespace {

TEST(RoomWindow, TappingStartARoomMakesOneAndAnotherMembersSelectionIsOutlinedHere) {
  XvfbDisplay display;
  if (display.name().empty()) FAIL() << "Xvfb did not start (make test installs it)";
  AppRunner dirs("room-window");
  ServerProcess server(dirs.workDir());
  const std::string script = R"(wait-until visible onStart 10
wait 2
tap onStart
wait-until visible m_obj_selectPanel 10
wait 0.5
call obj_selectPanel.onNextBtn
tap jewel_100000
wait 0.3
tap onRoomBtn
wait 0.3
tap onRoomStart
wait-until visible m_roomInfo 10
print text m_infoCode
print text m_infoLink
tap hideRoomPanel
wait-until visible m_othersWaku 10
print visible m_roomBadge/dot1
print text m_roomBadge/code
)";
  // The second member: joins when the code is printed, selects the room's jewel, then nothing.
  std::thread member;
  std::atomic<bool> selected = false;
  std::string code;
  const auto onLine = [&](const Json& line, const std::string&) {
    if (line.value("name", "") != "m_infoCode" || member.joinable()) return;
    code = line.value("text", "");
    member = std::thread([&, code] {
      WsClient ws(server.port(), "/room/" + code + "/ws");
      if (!ws.error().empty()) return;
      ws.send(Json{{"t", "join"}, {"client", std::string(32, 'b')}, {"seq", 0}});
      const std::optional<Json> welcome = ws.until("welcome", 10);
      if (!welcome || (*welcome)["design"]["jewels"].empty()) return;
      ws.send(Json{{"t", "sel"}, {"id", (*welcome)["design"]["jewels"][0]["id"]}});
      selected = true;
      ws.next(5);  // the app's script ends meanwhile
    });
  };
  WindowRun r = runInWindow(display, dirs.workDir(), script, "--server " + server.url(), onLine);
  if (member.joinable()) member.join();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(code.size(), 6u);
  EXPECT_TRUE(selected);
  ASSERT_GE(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[1]["text"], "http://127.0.0.1:" + std::to_string(server.port()) + "/?room=" + code);
  EXPECT_EQ(r.lines[2]["visible"], true) << "the second member's dot";
  EXPECT_EQ(r.lines[3]["text"], code);
}

}  // namespace
