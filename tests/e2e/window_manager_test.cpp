// Guards against what a real window manager (openbox) brings on a laptop's and a desktop's
// screen: a first window whose frame or title bar lies off the screen, a remembered place from
// another monitor layout left off it; the first click after using another window lost (SDL
// drops a press that comes with the focus); a picture chosen in the desktop's file chooser that
// shows only once the mouse moves, because an idle window reads no answer.
#include <gtest/gtest.h>
#include <spawn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "AppRunner.h"
#include "WindowRun.h"

namespace {

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// The app's window with its frame, as the X server has it, once the window manager has framed
// it and its place has settled (two readings alike): under load openbox frames and moves a new
// window some time after it is mapped.
Box framedWindowOnce(const std::string& display, bool& framed);
Box framedWindow(const std::string& display) {
  Box last{-1, -1, -1, -1};
  bool framed = false;
  for (int i = 0; i < 50; ++i) {
    const Box b = framedWindowOnce(display, framed);
    if (framed && b.x == last.x && b.y == last.y && b.w == last.w && b.h == last.h) return b;
    last = b;
    usleep(100000);
  }
  if (!framed) ADD_FAILURE() << "the window manager never framed the window";
  return last;
}

Box framedWindowOnce(const std::string& display, bool& framed) {
  const std::string d = "DISPLAY=" + display + " ";
  std::string id = capture(d + "xdotool search --onlyvisible --name '^Lumitrove$' 2>/dev/null | head -n1");
  id = id.substr(0, id.find('\n'));
  Box b;
  std::istringstream info(capture(d + "xwininfo -id " + id));
  for (std::string line; std::getline(info, line);) {
    auto value = [&](const char* key) { return std::atoi(line.substr(line.find(key) + std::strlen(key)).c_str()); };
    if (line.find("Absolute upper-left X:") != std::string::npos) b.x = value("X:");
    if (line.find("Absolute upper-left Y:") != std::string::npos) b.y = value("Y:");
    if (line.find("Width:") != std::string::npos) b.w = value("Width:");
    if (line.find("Height:") != std::string::npos) b.h = value("Height:");
  }
  // left, right, top, bottom
  int l = 0, r = 0, t = 0, bo = 0;
  const std::string ext = capture(d + "xprop -id " + id + " _NET_FRAME_EXTENTS");
  framed = std::sscanf(ext.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &l, &r, &t, &bo) == 4;
  return {b.x - l, b.y - t, b.w + l + r, b.h + t + bo};
}

class WindowManager : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    // In the sanitizer build, LeakSanitizer's end-of-process scan crashes in its own tracer
    // with a window managed by openbox (X and GL client threads); the leak check stays on in
    // every other test, the window tests here keep AddressSanitizer and UBSan.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
      setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
    const auto [w, h] = GetParam();
    display_ = std::make_unique<XvfbDisplay>(std::to_string(w) + "x" + std::to_string(h) + "x24");
    if (display_->name().empty()) GTEST_SKIP() << "Xvfb did not start";
    wm_ = std::make_unique<WindowManagerProcess>(display_->name());
    ASSERT_TRUE(wm_->ready()) << "openbox did not start managing windows (make test installs openbox and xmessage)";
  }
  pid_t spawn(std::vector<std::string> args) { return wm_->spawn(std::move(args)); }
  void expectOnScreen(const Box& b) {
    const auto [w, h] = GetParam();
    EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= w && b.y + b.h <= h)
        << b.x << "," << b.y << " " << b.w << "x" << b.h << " on " << w << "x" << h;
  }
  std::unique_ptr<XvfbDisplay> display_;
  std::unique_ptr<WindowManagerProcess> wm_;
};

TEST_P(WindowManager, TheWindowFitsAndTheFirstClickAfterAnotherWindowStarts) {
  AppRunner dirs("wm-fit-" + std::to_string(GetParam().first));
  Box seen;
  // Another window has the focus when Start is clicked.
  const std::string d = "DISPLAY=" + display_->name() + " ";
  pid_t other = spawn({"xmessage", "-geometry", "+0+0", "other"});
  ASSERT_GT(other, 0);
  const std::string script =
      "wait-until visible onStart 10\nwait 0.5\nprint bounds onStart\nwait-until visible m_obj_selectPanel 15\n"
      "print scene\n";
  WindowRun r = runInWindow(*display_, dirs.workDir(), script, "", [&](const Json& j, const std::string&) {
    if (!j.contains("bounds")) return;
    seen = framedWindow(display_->name());
    xdotool(d + "xdotool search --sync --name '^xmessage$' windowactivate --sync");
    // Relative to the window as the X server has it: the app's own idea of its place can lag
    // behind the window manager's last move of it.
    xdotool(d + "xdotool search --sync --onlyvisible --name '^Lumitrove$' mousemove --window %1 " +
            std::to_string(int(j["x"].get<double>())) + " " + std::to_string(int(j["y"].get<double>())) +
            " sleep 0.05 click 1");
  });
  kill(other, SIGTERM);
  waitpid(other, nullptr, 0);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectOnScreen(seen);
  EXPECT_LE(seen.h, 960 + 40);

  // A place remembered from a larger monitor layout comes back on this screen.
  std::ofstream(dirs.dataDir() / "window.json") << "\xEF\xBB\xBF{\"x\":3000,\"y\":-900,\"w\":540,\"h\":960}";
  Box again;
  WindowRun back = runInWindow(*display_, dirs.workDir(), "wait 0.8\nprint bounds onStart\nwait 3\n", "",
                               [&](const Json& j, const std::string&) {
                                 if (j.contains("bounds")) again = framedWindow(display_->name());
                               });
  ASSERT_EQ(back.exitCode, 0) << back.err;
  expectOnScreen(again);
}

TEST_P(WindowManager, APictureFromTheChooserShowsWithNoMouseMovement) {
  AppRunner dirs("wm-chooser-" + std::to_string(GetParam().first));
  // A stand-in for the desktop's chooser: answers with a picture after a moment.
  const auto bin = dirs.workDir() / "bin";
  std::filesystem::create_directories(bin);
  const auto picture = dirs.workDir() / "picked.png";
  {
    AppRunner shots("wm-chooser-shot-" + std::to_string(GetParam().first));
    ASSERT_EQ(shots.run("wait 0.2\nscreenshot " + picture.string() + "\n").exitCode, 0);
  }
  std::ofstream(bin / "zenity") << "#!/bin/sh\nsleep 1\necho '" << picture.string() << "'\n";
  std::filesystem::permissions(bin / "zenity", std::filesystem::perms::owner_all);
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  const std::string script =
      "wait-until visible onStart 10\nprint where onStart\nwait-until visible m_obj_selectPanel 10\n"
      "call go_Main.OnPressShowPicker\nwait-until visible m_obj_albumImg 5\nprint visible m_obj_albumImg\n";
  WindowRun r = runInWindow(*display_, dirs.workDir(), script);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back()["visible"], true);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManager, ::testing::Values(std::pair{1366, 768}, std::pair{1920, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
