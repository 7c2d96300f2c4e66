#pragma once
// Runs the real lumitrove binary in a real window on a private Xvfb display, with a script run
// in real time, and answers the script the way a person would: every `print where NAME` line
// it prints is answered by a mouse click from xdotool at that point of the screen (`print bounds
// NAME` only asks where a thing is).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Json.h"

class XvfbDisplay {
 public:
  XvfbDisplay() {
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
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);  // Xvfb writes its display number when ready
    close(fds[0]);
    if (n > 0) display_ = ":" + std::string(buf, size_t(n)).substr(0, std::string(buf).find('\n'));
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Empty when Xvfb could not start (make test installs it).
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct WindowRun {
  int exitCode = -1;
  std::vector<Json> lines;
  std::string err;
  int clicks = 0;
};

inline WindowRun runInWindow(const XvfbDisplay& display, const std::filesystem::path& dir, const std::string& script,
                             const std::string& args = "") {
  std::filesystem::create_directories(dir / "data");
  const auto scriptPath = dir / "window-script.txt", errPath = dir / "window-stderr.txt";
  std::ofstream(scriptPath) << script;
  const std::string cmd = "DISPLAY=" + display.name() + " SDL_AUDIODRIVER=dummy " + LUMITROVE_BIN + " --data-dir '" +
                          (dir / "data").string() + "' --script '" + scriptPath.string() + "' " + args + " 2>'" +
                          errPath.string() + "'";
  WindowRun r;
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return r;
  char line[4096];
  while (fgets(line, sizeof line, out)) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (j.contains("where")) {
      const std::string click = "DISPLAY=" + display.name() + " xdotool mousemove --sync " +
                                std::to_string(int(j["screenX"].get<double>())) + " " +
                                std::to_string(int(j["screenY"].get<double>())) + " click 1";
      if (std::system(click.c_str()) == 0) ++r.clicks;
    }
    r.lines.push_back(std::move(j));
  }
  const int status = pclose(out);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errPath);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}
