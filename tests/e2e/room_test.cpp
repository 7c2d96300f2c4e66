// Several real apps, headless, designing in one room on the real lumitrove-server.
// Guards against: members that end with different designs after concurrent edits of the same
// jewels (moves, nudges, scales, turns, tints, deletions, reorders, additions up to the full
// room, the base, its colours, the background, undo); an app whose design differs from the
// room's own (what a newcomer is welcomed with); an edit the room confirmed to its sender
// that is missing or counted twice in the room's order; an edit never sent or never
// confirmed; an editor that fails to show the room's design (and so sends it back); a
// reconnection that loses or repeats an edit; a refused code that nobody is told of. The edits are seeded
// (LUMI_ROOM_SEED picks another seed; a failure prints it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "tests/support/ServerProcess.h"

namespace {

const Json* last(const AppRun& r, const char* key) {
  const Json* found = nullptr;
  for (const Json& j : r.lines)
    if (j.is_object() && j.contains(key)) found = &j;
  return found;
}

uint32_t baseSeed() {
  const char* s = std::getenv("LUMI_ROOM_SEED");
  return s ? uint32_t(std::strtoul(s, nullptr, 10)) : 20270102u;
}

const char* kStart = "wait 0.5\ntap onStart\nwait 0.3\n";

void designTogether(const std::string& name, int apps, int edits, int maxDelayMs, int drops) {
  const uint32_t seed = baseSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (LUMI_ROOM_SEED=" + std::to_string(seed) + " runs it again)");
  AppRunner maker(name + "-maker");
  ServerProcess server(maker.workDir());
  ASSERT_TRUE(server.accepting()) << "lumitrove-server did not start";
  const std::string url = "--server " + server.url();

  const AppRun made =
      maker.run(std::string(kStart) + "room-create\nroom-wait-in 10\nroom-settle 10\nprint room\n", url);
  ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
  const Json* room = last(made, "code");
  ASSERT_TRUE(room) << made.out;
  const std::string code = (*room)["code"];

  std::vector<std::unique_ptr<AppRunner>> runners;
  std::vector<std::future<AppRun>> runs;
  for (int i = 0; i < apps; ++i) {
    runners.push_back(std::make_unique<AppRunner>(name + "-" + std::to_string(i)));
    const std::string script = std::string(kStart) + "room-join " + code + "\nroom-wait-in 15\nroom-wait-members " +
                               std::to_string(apps - 1) + " 30\nroom-fuzz " + std::to_string(seed + uint32_t(i)) + " " +
                               std::to_string(edits) + " " + std::to_string(maxDelayMs) + " " + std::to_string(drops) +
                               "\nroom-settle 60 2\nprint room\nprint room-design\n";
    runs.push_back(
        std::async(std::launch::async, [r = runners.back().get(), script, url] { return r->run(script, url); }));
  }
  std::vector<AppRun> done;
  for (auto& r : runs) done.push_back(r.get());

  AppRunner newcomer(name + "-newcomer");
  // The newcomer comes by the launch option, as a followed link does.
  const AppRun fresh =
      newcomer.run(std::string(kStart) + "room-wait-in 10\nprint room\nprint room-design\n", url + " --room " + code);
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err << fresh.out;
  const Json* roomDesign = last(fresh, "jewels");
  const Json* roomState = last(fresh, "seq");
  ASSERT_TRUE(roomDesign && roomState) << fresh.out;

  int64_t sent = (*room)["sent"].get<int64_t>();  // the maker's own, if any
  for (int i = 0; i < apps; ++i) {
    const AppRun& r = done[size_t(i)];
    SCOPED_TRACE("app " + std::to_string(i));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Json* state = last(r, "seq");
    const Json* design = last(r, "jewels");
    ASSERT_TRUE(state && design) << r.out;
    EXPECT_EQ((*state)["state"], "in");
    EXPECT_EQ((*state)["pending"], 0);
    EXPECT_GT((*state)["sent"].get<int64_t>(), 0) << "the edits were never sent";
    EXPECT_EQ((*state)["confirmed"], (*state)["sent"]) << "an own edit was never confirmed";
    EXPECT_EQ((*state)["unshown"], 0) << "the editor did not show the room's design, and would send it back";
    EXPECT_EQ((*design).dump(), (*roomDesign).dump()) << "this app's design differs from the room's";
    sent += (*state)["sent"].get<int64_t>();
  }
  EXPECT_EQ((*roomState)["seq"].get<int64_t>(), sent)
      << "the room's order holds a different number of edits than the members had confirmed";
  EXPECT_GT((*roomDesign)["jewels"].size(), 0u);
}

}  // namespace

TEST(Room, TwoAppsEditingConcurrentlyEndWithTheRoomsDesign) { designTogether("room-two", 2, 500, 12, 0); }

TEST(Room, FourAppsEditingConcurrentlyEndWithTheRoomsDesign) { designTogether("room-four", 4, 500, 12, 0); }

// The same with each connection dropped three times along the way: the edits confirmed before
// a drop count once, the rest are sent again, and the changes made while away go on return.
TEST(Room, TwoAppsWhoseConnectionsDropEndWithTheRoomsDesignAndEveryEditOnce) {
  designTogether("room-drops", 2, 500, 12, 3);
}

// A code no room has is refused by the server, and the person reads why in the message panel.
TEST(Room, ACodeOfNoRoomSaysSoInTheMessagePanel) {
  AppRunner app("room-unknown");
  ServerProcess server(app.workDir());
  ASSERT_TRUE(server.accepting()) << "lumitrove-server did not start";
  const AppRun r = app.run(
      std::string(kStart) + "room-join K7QX2M\nroom-settle 5 0.5\nprint room\nprint text m_obj_msgPanel/m_expText\n",
      "--server " + server.url());
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const Json* room = last(r, "state");
  const Json* text = last(r, "text");
  ASSERT_TRUE(room && text) << r.out;
  EXPECT_EQ((*room)["state"], "idle");
  EXPECT_EQ((*text)["text"], "There is no room with this code.");
}
