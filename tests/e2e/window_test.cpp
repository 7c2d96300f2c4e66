// Guards against: the window path failing where the headless one works: clicks at the drawn
// controls not reaching them through the desktop's pointer, the tutorial not completable by
// clicking where its pointer points (or a click beside it changing the design), a finished
// tutorial coming back, and a live resize leaving the layout other than the app lays it out
// when it starts at that size, with the top bar or the bottom panel outside the window; an idle
// window that keeps drawing, or a timer that an idle window lets run late; a mouse drag or Ctrl+Z
// from the real keyboard not reaching the editor, or an undo that leaves the jewel elsewhere on
// screen than before the drag; a kept design that an idle window does not write, or that a
// quit right after an edit leaves without it, whether the quit is a signal or the window
// manager's close.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "AppRunner.h"
#include "WindowRun.h"

namespace {

// Clicks through the title screen to the jewel palette and places the first jewel.
constexpr const char* kFirstJewel = R"(wait-until visible onStart 10
print where onStart
wait-until visible m_obj_selectPanel 10
print where m_nextBtn
wait-until visible m_jewelScrollView 10
wait 0.3
print where jewel_100000
wait-until visible jewel_slot0 10
wait 0.3
)";

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (display_.name().empty()) FAIL() << "Xvfb did not start (make test installs it)";
    if (std::system("command -v xdotool >/dev/null") != 0) FAIL() << "xdotool is missing (make test installs it)";
  }
  const Json* find(const WindowRun& r, const std::string& key, const std::string& value = "") {
    for (auto& j : r.lines)
      if (j.contains(key) && (value.empty() || j[key] == value)) return &j;
    return nullptr;
  }
  XvfbDisplay display_;
};

TEST_F(Window, TheTutorialIsFinishedByClickingWhereThePointerPointsAndDoesNotComeBack) {
  AppRunner dirs("window-tutorial", AppRunner::Install::FirstUse);
  const std::string script = R"(wait-until visible onStart 10
print where onStart
wait-until visible m_ttrBtn1 10
wait 0.3
print model
print where base_10002
wait 0.8
print model
print where base_10001
wait-until visible m_ttrBtn2 10
print where m_nextBtn
wait-until visible m_ttrBtn3 10
wait 0.3
print where jewel_100000
wait-until visible m_ttrBtn4 10
print where m_previewBtn
wait-until visible m_ttrBtn5 10
print where m_swBack
wait-until visible m_ttrBtn6 10
print where m_ttrBtn6
wait-until visible m_obj_selectPanel 10
wait 0.3
print prefs
print visible m_obj_ttrPanel
)";
  WindowRun r = runInWindow(display_, dirs.workDir(), script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.clicks, 8);
  // The click on another base, outside the step control, changed nothing.
  std::vector<const Json*> models;
  for (auto& j : r.lines)
    if (j.contains("baseID")) models.push_back(&j);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(*models[0], *models[1]);
  EXPECT_EQ((*models[0])["baseID"], 10000);
  const Json* prefs = find(r, "strKeyTtrEnd");
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ((*prefs)["strKeyTtrEnd"], 2);
  ASSERT_NE(find(r, "name", "m_obj_ttrPanel"), nullptr);
  EXPECT_EQ((*find(r, "name", "m_obj_ttrPanel"))["visible"], false);

  // The next start: the title's start button leads to the editor without the tutorial.
  WindowRun again = runInWindow(display_, dirs.workDir(),
                                "wait-until visible onStart 10\nprint where onStart\nwait-until visible "
                                "m_obj_selectPanel 10\nwait 0.3\nprint visible m_obj_ttrPanel\n");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ASSERT_NE(find(again, "name", "m_obj_ttrPanel"), nullptr);
  EXPECT_EQ((*find(again, "name", "m_obj_ttrPanel"))["visible"], false);
}

// Mean absolute difference of two PNG files per channel, or -1 when they differ in size.
double meanDifference(const std::string& a, const std::string& b) {
  SDL_Surface* x = IMG_Load(a.c_str());
  SDL_Surface* y = IMG_Load(b.c_str());
  double d = -1;
  if (x && y && x->w == y->w && x->h == y->h) {
    SDL_Surface* xa = SDL_ConvertSurfaceFormat(x, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* ya = SDL_ConvertSurfaceFormat(y, SDL_PIXELFORMAT_RGBA32, 0);
    double sum = 0;
    for (int r = 0; r < xa->h; ++r)
      for (int c = 0; c < xa->w * 4; ++c)
        sum += std::abs(int(static_cast<uint8_t*>(xa->pixels)[r * xa->pitch + c]) -
                        int(static_cast<uint8_t*>(ya->pixels)[r * ya->pitch + c]));
    d = sum / (double(xa->w) * xa->h * 4);
    SDL_FreeSurface(xa);
    SDL_FreeSurface(ya);
  }
  if (x) SDL_FreeSurface(x);
  if (y) SDL_FreeSurface(y);
  return d;
}

TEST_F(Window, ALiveResizeLaysOutAsAStartAtThatSizeWithEverythingInside) {
  AppRunner dirs("window-resize");
  const auto shot = [&](const std::string& n) { return (dirs.workDir() / (n + ".png")).string(); };
  struct Size {
    int w, h;
  } sizes[] = {{1280, 720}, {768, 1024}, {450, 1050}, {540, 960}};
  std::string script = "wait-until visible onStart 10\nprint where onStart\nwait-until visible m_obj_selectPanel 10\n";
  for (auto s : sizes) {
    const std::string n = std::to_string(s.w) + "x" + std::to_string(s.h);
    script += "resize " + std::to_string(s.w) + " " + std::to_string(s.h) + "\nwait 0.3\nprint window\n" +
              "print bounds topBar/onReset\nprint bounds topBar/onShare2\nprint bounds m_obj_selectPanel\n" +
              "screenshot " + shot("live-" + n) + "\n";
  }
  WindowRun r = runInWindow(display_, dirs.workDir(), script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (auto s : sizes) {
    const std::string n = std::to_string(s.w) + "x" + std::to_string(s.h);
    SCOPED_TRACE(n);
    // A fresh start at that size, for comparison.
    AppRunner fresh("window-resize-" + n);
    WindowRun f = runInWindow(display_, fresh.workDir(),
                              "wait-until visible onStart 10\nprint where onStart\nwait-until visible "
                              "m_obj_selectPanel 10\nwait 0.3\nscreenshot " +
                                  shot("fresh-" + n) + "\n",
                              "--size " + n);
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const double d = meanDifference(shot("live-" + n), shot("fresh-" + n));
    EXPECT_GE(d, 0) << "the screenshots have the same size";
    EXPECT_LT(d, 2.0) << "mean difference per channel";
    std::printf("resize to %s: mean difference %.3f\n", n.c_str(), d);
  }
  // Each size's three corner controls: fully inside the window.
  std::vector<const Json*> windows, bounds;
  for (auto& j : r.lines) {
    if (j.contains("outputW")) windows.push_back(&j);
    if (j.contains("bounds")) bounds.push_back(&j);
  }
  ASSERT_EQ(windows.size(), std::size(sizes));
  ASSERT_EQ(bounds.size(), 3 * std::size(sizes));
  for (size_t k = 0; k < bounds.size(); ++k) {
    const Json& b = *bounds[k];
    const Json& w = *windows[k / 3];
    const double x0 = b["x"].get<double>() - b["w"].get<double>() / 2, x1 = x0 + b["w"].get<double>();
    const double y0 = b["y"].get<double>() - b["h"].get<double>() / 2, y1 = y0 + b["h"].get<double>();
    EXPECT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= w["w"].get<double>() + 0.5 && y1 <= w["h"].get<double>() + 0.5)
        << b.dump() << " in " << w.dump();
  }
}

TEST_F(Window, AnIdleWindowDrawsNothingAndStillRunsItsTimersOnTime) {
  AppRunner dirs("window-idle", AppRunner::Install::FirstUse);
  // The title screen is still; the tutorial's first start moves on to the editor by itself after
  // a 0.1 s timer once "strKeyTtrEnd" is 1.
  std::ofstream(dirs.dataDir() / "prefs.json") << "\xEF\xBB\xBF{\"strKeyTtrEnd\":1}";
  WindowRun r = runInWindow(display_, dirs.workDir(),
                            "wait-until visible m_obj_selectPanel 3\nwait 1\nprint window\nwait 2\nprint window\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint64_t> frames;
  for (auto& j : r.lines)
    if (j.contains("framesDrawn")) frames.push_back(j["framesDrawn"].get<uint64_t>());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_LE(frames[1] - frames[0], 2u) << "frames drawn in two idle seconds";
}

TEST_F(Window, AMouseDragIsUndoneByCtrlZAndTheJewelIsBackWhereItWasOnScreen) {
  AppRunner dirs("window-undo");
  // Each "print bounds jewel_slot0" is a cue: the first for the drag, the second for Ctrl+Z.
  const std::string script = std::string(kFirstJewel) + R"(print bounds jewel_slot0
wait 3
print bounds jewel_slot0
wait 2
print bounds jewel_slot0
print model
)";
  int cue = 0;
  auto sh = [](const std::string& display, const std::string& args) {
    return xdotool("DISPLAY=" + display + " xdotool " + args) ? 0 : 1;
  };
  WindowRun r = runInWindow(display_, dirs.workDir(), script, "", [&](const Json& j, const std::string& display) {
    if (!j.contains("bounds")) return;
    const int x = int(j["screenX"].get<double>()), y = int(j["screenY"].get<double>());
    if (cue == 0) {
      EXPECT_EQ(sh(display, "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1"), 0);
      for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(sh(display, "mousemove --sync " + std::to_string(x + 12 * i) + " " + std::to_string(y + 8 * i) +
                                  " sleep 0.03"),
                  0);
      }
      EXPECT_EQ(sh(display, "mouseup 1"), 0);
    } else if (cue == 1) {
      EXPECT_EQ(sh(display, "key ctrl+z"), 0);
    }
    ++cue;
  });
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<const Json*> at;
  for (auto& j : r.lines)
    if (j.contains("bounds")) at.push_back(&j);
  ASSERT_EQ(at.size(), 3u);
  const double x0 = (*at[0])["x"], y0 = (*at[0])["y"], x1 = (*at[1])["x"], y1 = (*at[1])["y"], x2 = (*at[2])["x"],
               y2 = (*at[2])["y"];
  EXPECT_NEAR(x1 - x0, 120, 3) << "the drag moved the jewel with the pointer";
  EXPECT_NEAR(y1 - y0, 80, 3);
  EXPECT_NEAR(x2, x0, 1) << "Ctrl+Z put it back where it was on screen";
  EXPECT_NEAR(y2, y0, 1);
  const Json* model = find(r, "jewels");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ((*model)["jewels"].size(), 1u);
  EXPECT_EQ((*model)["jewels"][0]["pos"], Json::array({0.0, 0.0}));
}

// The kept design in a real window: an edit followed by two seconds without input is in the
// file (the write is a timer, which an idle window runs without frames), and a Delete followed
// within 0.2 s by the end of the app is in it too: the next start does not offer the deleted
// jewel back. The end comes as SIGTERM, as SIGINT (both of which SDL turns into the window's
// quit), and as the close of a real window manager (openbox's Alt+F4, which asks the window to
// close as its title bar's close button does).
TEST_F(Window, TheKeptDesignHoldsTheLastEditAfterAnIdlePauseAndAQuitRightAfterADelete) {
  struct Quit {
    const char* name;
    int sig;  // 0: the window manager's close
  };
  for (const Quit quit : {Quit{"term", SIGTERM}, Quit{"int", SIGINT}, Quit{"close", 0}}) {
    SCOPED_TRACE(quit.name);
    const int sig = quit.sig;
    AppRunner dirs(std::string("window-autosave-") + quit.name);
    std::unique_ptr<WindowManagerProcess> wm;
    if (sig == 0) {
      wm = std::make_unique<WindowManagerProcess>(display_.name());
      ASSERT_TRUE(wm->ready()) << "openbox did not start managing windows (make test installs openbox and xmessage)";
    }
    const std::string script = std::string(kFirstJewel) + R"(print where jewel_100001
wait-until visible jewel_slot1 10
print bounds jewel_slot1
wait 100
)";
    const auto keptFile = dirs.dataDir() / "FILENAME_AUTOSAVE";
    auto keptJewels = [&]() -> int {
      std::ifstream in(keptFile);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
      const Json j = Json::parse(text, nullptr, false);
      return j.is_object() && j.contains("jewels") ? int(j["jewels"].size()) : -1;
    };
    int afterPause = -2;
    bool quitSent = false;
    WindowRun r = runInWindow(display_, dirs.workDir(), script, "", [&](const Json& j, const std::string& display) {
      if (!j.contains("bounds")) return;
      // No input while the file is awaited: the write due 1 s after the edit must come from the
      // idle loop itself (a loaded machine may take longer than 2 s to run it; a loop that
      // writes only on input never does).
      usleep(2000000);
      for (int i = 0; i < 40 && (afterPause = keptJewels()) != 2; ++i) usleep(100000);
      // The Delete, and the end of the app right after it.
      const std::string pidCmd =
          "DISPLAY=" + display + " xdotool search --onlyvisible --name '^Lumitrove$' getwindowpid";
      FILE* p = popen(pidCmd.c_str(), "r");
      char buf[32] = {};
      const bool got = p && fgets(buf, sizeof buf, p);
      if (p) pclose(p);
      const pid_t pid = got ? pid_t(std::atoi(buf)) : 0;
      EXPECT_GT(pid, 0) << "the window's process";
      EXPECT_TRUE(xdotool("DISPLAY=" + display + " xdotool key Delete"));
      usleep(50000);
      if (sig == 0) quitSent = xdotool("DISPLAY=" + display + " xdotool key alt+F4");
      else if (pid > 0) quitSent = kill(pid, sig) == 0;
    });
    wm.reset();
    EXPECT_EQ(r.exitCode, 0) << "the app ends as a quit, not killed: " << r.err;
    EXPECT_TRUE(quitSent) << r.err;
    EXPECT_EQ(afterPause, 2) << "the kept file holds both jewels after idle seconds, with no input\n" << r.err;
    EXPECT_EQ(keptJewels(), 1) << "the Delete made just before the quit is kept";

    AppRun next = dirs.run(
        "wait 0.2\ntap onStart\nwait 0.3\nprint visible m_restorePanel\ntap m_restorePanel/onYes\n"
        "wait 0.2\nprint model\n");
    ASSERT_EQ(next.exitCode, 0) << next.err;
    ASSERT_EQ(next.lines.size(), 2u) << next.out;
    EXPECT_EQ(next.lines[0]["visible"], true);
    EXPECT_EQ(next.lines[1]["jewels"].size(), 1u) << "the deleted jewel does not come back";
  }
}

}  // namespace
