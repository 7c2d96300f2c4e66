// Guards against: the title screen never registering the device with a real server, the
// issued id not being stored (so every launch would register anew), a registered device
// getting a new id on its next launch, and the app failing to start without a server.
#include <gtest/gtest.h>

#include <regex>

#include "AppRunner.h"
#include "tests/support/ServerProcess.h"

TEST(Registration, TheTitleScreenRegistersWithTheRealServerAndKeepsTheId) {
  AppRunner app("registration");
  ServerProcess server(app.workDir());
  ASSERT_TRUE(server.accepting()) << "lumitrove-server did not start";
  auto first = app.run("wait 1\nprint prefs\n", "--server " + server.url());
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(first.lines.size(), 1u) << first.out;
  const std::string id = first.lines[0].value("var_01_UUID", "");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(first.lines[0].value("strInitNet", 0), 1);

  auto second = app.run("wait 1\nprint prefs\n", "--server " + server.url());
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.lines.at(0).value("var_01_UUID", ""), id);
}

TEST(Registration, TheAppWorksWithoutAServer) {
  AppRunner app("no-server");
  auto r = app.run("wait 0.5\ntap onStart\nwait 0.5\nprint scene\nprint prefs\n", "--server http://127.0.0.1:9/tiara/");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.lines.at(0)["scene"], "S_Main");
  EXPECT_FALSE(r.lines.at(1).contains("var_01_UUID"));
}
