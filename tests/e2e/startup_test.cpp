// Guards against: the title screen not reaching the editor through a real tap, the editor
// failing to start, the first start not drawing the default base, scripts that fail silently;
// a start without a display that runs on with no window and no word, instead of stopping at
// once with SDL's reason and the way to run headless; a missing catalogue or art folder giving
// blank palettes instead of a stop that names the path; one missing picture stopping the app;
// a data folder that cannot be made passing unseen instead of telling the user and the log why;
// a room's code on the command line that cannot be one taken without a word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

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

namespace {
struct BinaryRun {
  int exitCode = -1;
  std::string err;
};
// Runs the binary with `env` prefixed and `args`, with a time limit: a start without a display
// that runs on is killed by `timeout`, which shows as exit code 124.
BinaryRun runBinary(const std::string& env, const std::string& args, const std::filesystem::path& dir) {
  const auto errPath = dir / "stderr.txt";
  const std::string cmd = "env " + env + " timeout 20 " + std::string(LUMITROVE_BIN) + " " + args + " >/dev/null 2>'" +
                          errPath.string() + "'";
  const int status = std::system(cmd.c_str());
  BinaryRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errPath);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}
}  // namespace

TEST(Startup, WithoutADisplayItStopsAtOnceWithTheReasonAndTheHeadlessHint) {
  AppRunner app("no-display");
  const std::string data = "--data-dir '" + app.dataDir().string() + "'";
  for (const char* env :
       {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11"}) {
    SCOPED_TRACE(env);
    BinaryRun r = runBinary(env, data, app.workDir());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, 124) << "it ran on without a display";
    EXPECT_NE(r.err.find("cannot open a window: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not available"), std::string::npos) << "SDL's reason: " << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  }
}

TEST(Startup, ARoomCodeThatCannotBeOneStopsWithHowOneLooks) {
  AppRunner app("room-code");
  for (const char* code : {"abc", "K7QX2M9", "K7-X2M", "''"}) {
    SCOPED_TRACE(code);
    BinaryRun r = runBinary("-u DISPLAY -u WAYLAND_DISPLAY", std::string("--headless --room ") + code, app.workDir());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("six letters and digits"), std::string::npos) << r.err;
  }
}

TEST(Startup, AMissingCatalogueOrArtFolderStopsWithItsPath) {
  AppRunner app("no-art");
  namespace fs = std::filesystem;
  const fs::path assets = fs::path(LUMITROVE_SOURCE_DIR) / "assets";
  const fs::path noCatalogue = app.workDir() / "no-catalogue", noArt = app.workDir() / "no-art";
  fs::create_directories(noCatalogue / "tiara");
  fs::create_directories(noArt);
  fs::copy_file(assets / "catalogue.json", noArt / "catalogue.json");
  struct Case {
    fs::path dir;
    std::string says;
  } cases[] = {
      {app.workDir() / "nowhere", (app.workDir() / "nowhere" / "catalogue.json").string()},
      {noCatalogue, (noCatalogue / "catalogue.json").string()},
      {noArt, (noArt / "tiara/base").string()},
  };
  const std::string data = "--data-dir '" + app.dataDir().string() + "' --headless --script /dev/null";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir.string());
    BinaryRun r = runBinary("", data + " --assets '" + c.dir.string() + "'", app.workDir());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(Startup, OneMissingPictureShowsNothingAndChangesNothingElse) {
  AppRunner app("one-picture-missing");
  namespace fs = std::filesystem;
  const fs::path art = app.workDir() / "art";
  fs::copy(fs::path(LUMITROVE_SOURCE_DIR) / "assets", art, fs::copy_options::recursive);
  fs::remove(art / "tiara/jewel/100000.svg");
  auto r = app.run(
      "wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\ntap jewel_100000\n"
      "tap jewel_100007\nprint model\n",
      "--assets '" + art.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 1u) << r.out;
  ASSERT_EQ(r.lines[0]["jewels"].size(), 2u) << r.out;
  EXPECT_EQ(r.lines[0]["jewels"][0]["itemID"], 100000);
}

TEST(Startup, ADataFolderThatCannotBeMadeIsToldToTheUserAndTheLog) {
  AppRunner app("startup-no-data-folder");
  // A file where the folder should be: creating it fails, also for root.
  std::filesystem::remove_all(app.dataDir());
  std::ofstream(app.dataDir()) << "not a folder";
  const auto shot = (app.workDir() / "message.png").string();
  auto r = app.run("wait 0.5\nprint visible m_obj_msgPanel\nprint text m_obj_msgPanel/card/m_expText\nscreenshot " +
                   shot + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u) << r.out;
  EXPECT_EQ(r.lines[0]["visible"], true);
  const std::string told = r.lines[1]["text"];
  EXPECT_NE(told.find("data folder"), std::string::npos) << told;
  EXPECT_NE(r.err.find("cannot create the data directory " + app.dataDir().string()), std::string::npos) << r.err;
}
