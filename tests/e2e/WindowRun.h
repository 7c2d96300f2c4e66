#pragma once
// Runs the real lumitrove binary in a real window on a private Xvfb display, with a script run
// in real time, and answers the script the way a person would: every `print where NAME` line
// it prints is answered by a mouse click from xdotool at that point of the screen (`print bounds
// NAME` only asks where a thing is).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Json.h"

class XvfbDisplay {
 public:
  // Xvfb servers started at the same moment race for one display number (with -displayfd no
  // lock file guards it), which can leave a test with an unreachable display or another test's
  // server. Starts are taken one at a time, across processes, under a lock file, and a display
  // is taken only once a client (xdotool) has reached it; otherwise Xvfb is started again.
  // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
  explicit XvfbDisplay(std::string screen = "1600x1200x24") : screen_(std::move(screen)) {
    const int lock = open("/tmp/lumitrove-xvfb-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0) flock(lock, LOCK_EX);
    // A server that did not come up (its number taken by one that left a socket behind) or
    // that no client reaches is tried again on another number.
    for (int attempt = 0; attempt < 4; ++attempt) {
      start(attempt);
      if (!display_.empty() && reachable()) break;
      stop();
      display_.clear();
    }
    if (lock >= 0) close(lock);  // releases the lock
  }
  ~XvfbDisplay() { stop(); }
  // Empty when Xvfb could not start (make test installs it).
  const std::string& name() const { return display_; }

 private:
  void start(int attempt) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      if (fds[1] != 3) {
        dup2(fds[1], 3);
        close(fds[1]);
      }
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      // A display number of its own, far above those that scripts start Xvfb on by number, so
      // a server started elsewhere at the same moment does not take this one's socket.
      std::string number;
      for (int n = 300 + int((getpid() + 151 * attempt) % 600), tries = 0; tries < 600;
           ++tries, n = 300 + (n - 299) % 600)
        if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
          number = ":" + std::to_string(n);
          break;
        }
      if (!number.empty())
        execlp("Xvfb", "Xvfb", number.c_str(), "-displayfd", "3", "-screen", "0", screen_.c_str(), "-nolisten", "tcp",
               nullptr);
      else execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen_.c_str(), "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);  // Xvfb writes its display number when ready
    close(fds[0]);
    if (n > 0) display_ = ":" + std::string(buf, size_t(n)).substr(0, std::string(buf).find('\n'));
  }
  bool reachable() const {
    const std::string probe = "DISPLAY=" + display_ + " xdotool getdisplaygeometry >/dev/null 2>&1";
    for (int i = 0; i < 20; ++i) {
      if (std::system(probe.c_str()) == 0) return true;
      usleep(50000);
    }
    return false;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  std::string screen_;
  pid_t pid_ = -1;
  std::string display_;
};

struct WindowRun {
  int exitCode = -1;
  std::vector<Json> lines;
  std::string err;
  int clicks = 0;
};

// Runs an xdotool command line, trying again a few times: on a loaded machine a connection to
// the display is now and then refused.
inline bool xdotool(const std::string& command) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (std::system(command.c_str()) == 0) return true;
    usleep(200000);
  }
  return false;
}

// openbox on a test's display, stopped with the object. Ready only once it frames a window it
// is given: it announces itself on the root window before it manages new windows, and a window
// mapped in between is never mapped at all (SDL then waits for it forever).
class WindowManagerProcess {
 public:
  explicit WindowManagerProcess(const std::string& display) : display_(display) {
    pid_ = spawn({"openbox"});
    if (pid_ <= 0) return;
    for (int attempt = 0; attempt < 100 && !ready_; ++attempt) {
      const pid_t probe = spawn({"xmessage", "-name", "lumitrove-wm-probe", "probe"});
      const std::string framed = "DISPLAY=" + display_ +
                                 " sh -c 'id=$(xdotool search --classname lumitrove-wm-probe 2>/dev/null | head -n1);"
                                 " [ -n \"$id\" ] && xprop -id $id _NET_FRAME_EXTENTS | grep -q ='";
      for (int i = 0; i < 20 && !ready_; ++i) {
        ready_ = std::system(framed.c_str()) == 0;
        if (!ready_) usleep(50000);
      }
      if (probe > 0) {
        kill(probe, SIGTERM);
        waitpid(probe, nullptr, 0);
      }
    }
  }
  ~WindowManagerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowManagerProcess(const WindowManagerProcess&) = delete;
  WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;
  // False when openbox or xmessage is missing or openbox never framed the probe window.
  bool ready() const { return ready_; }
  // A program on this display, by its own process id (-1 when it cannot start).
  pid_t spawn(std::vector<std::string> args) const {
    const std::string env = "DISPLAY=" + display_;
    std::vector<char*> envp{const_cast<char*>(env.c_str()), nullptr};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
  }

 private:
  std::string display_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A test's own answer to a printed line (a drag or a key through xdotool), given the line
// and the display; it runs while the app goes on in real time.
using LineHandler = std::function<void(const Json& line, const std::string& display)>;

inline WindowRun runInWindow(const XvfbDisplay& display, const std::filesystem::path& dir, const std::string& script,
                             const std::string& args = "", const LineHandler& onLine = {}) {
  std::filesystem::create_directories(dir / "data");
  const auto scriptPath = dir / "window-script.txt", errPath = dir / "window-stderr.txt";
  std::ofstream(scriptPath) << script;
  const std::string cmd = "DISPLAY=" + display.name() + " SDL_AUDIODRIVER=dummy " + LUMITROVE_BIN + " --data-dir '" +
                          (dir / "data").string() + "' --script '" + scriptPath.string() + "' " +
                          (args.find("--server") == std::string::npos ? "--server http://127.0.0.1:9/tiara/ " : "") +
                          args + " 2>'" + errPath.string() + "'";
  WindowRun r;
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return r;
  char line[4096];
  bool mapped = false;
  while (fgets(line, sizeof line, out)) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (!mapped && (j.contains("where") || j.contains("bounds"))) {
      // A click before the window is mapped is lost; under load the first frames can come first.
      const std::string wait = "DISPLAY=" + display.name() +
                               " timeout 10 xdotool search --sync --onlyvisible --name Lumitrove >/dev/null 2>&1";
      mapped = std::system(wait.c_str()) == 0;
      usleep(200000);
    }
    if (j.contains("where")) {
      // Relative to the window as the X server has it (found once it is mapped): the app's own
      // idea of its position can lag behind the first configure event. No --sync on the move: it
      // waits for the pointer to move, forever when it is already there (a second click).
      const std::string click = "DISPLAY=" + display.name() +
                                " xdotool search --sync --onlyvisible --name '^Lumitrove$' mousemove --window %1 " +
                                std::to_string(int(j["x"].get<double>())) + " " +
                                std::to_string(int(j["y"].get<double>())) + " sleep 0.05 click 1";
      if (xdotool(click)) ++r.clicks;
    }
    if (onLine) onLine(j, display.name());
    r.lines.push_back(std::move(j));
  }
  const int status = pclose(out);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errPath);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}
