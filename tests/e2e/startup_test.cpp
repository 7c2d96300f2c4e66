// Guards against: the title screen not reaching the editor through a real tap, the editor
// failing to start, the first start not drawing the default base, scripts that fail silently.
#include <gtest/gtest.h>

#include "AppRunner.h"

TEST(Startup, TapStartReachesTheEditorAndDrawsTheDefaultBase) {
  AppRunner app("startup");
  const auto shot = (app.workDir() / "editor.png").string();
  auto r = app.run("wait 0.5\ntap onStart\nwait 0.5\nprint scene\nprint model\nscreenshot " + shot + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u) << r.out;
  EXPECT_EQ(r.lines[0]["scene"], "S_Main");
  EXPECT_EQ(r.lines[1]["baseID"], 10000);
  EXPECT_TRUE(std::filesystem::file_size(shot) > 1000);
}

TEST(Startup, ScriptErrorsNameTheLineAndFail) {
  AppRunner app("script-errors");
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"wait 0.1\nfrobnicate\n", "line 2: unknown command"},
      {"tap noSuchControl\n", "no object named"},
      {"call go_Start.noSuchOp\n", "no operation noSuchOp"},
  };
  for (auto& c : cases) {
    auto r = app.run(c.script);
    EXPECT_NE(r.exitCode, 0) << c.script;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}
