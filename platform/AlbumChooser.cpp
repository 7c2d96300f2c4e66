/*
 * Runs the desktop's file chooser as a child process and collects the path it prints. startChooser
 * leaves the process id in child_ and the pipe's read end in fd_; poll drains the pipe bit by bit
 * until the child has exited, then passes the path to answer. stopChooser ends a chooser that is
 * no longer needed.
 */
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/AlbumPicker.h"

// The desktop's file chooser: zenity or kdialog as a child process (the browser build uses
// web/AlbumChooser.cpp instead).
extern char** environ;

namespace {
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access(dir.append("/").append(program).c_str(), X_OK) == 0) return true;
  return false;
}
}  // namespace

bool AlbumPicker::startChooser() {
  std::vector<std::string> args;
  if (onPath("zenity"))
    args = {"zenity", "--file-selection", "--title=" + title_, "--file-filter=Pictures | *.png *.jpg *.jpeg"};
  else if (onPath("kdialog")) {
    // The chooser gets an absolute starting folder: an unset, empty or relative HOME gives "/".
    const char* home = std::getenv("HOME");
    args = {"kdialog",
            "--title",
            title_,
            "--getopenfilename",
            home && *home == '/' ? home : "/",
            "*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG|Pictures"};
  } else return false;

  int fds[2];
  // Close-on-exec keeps the raw pipe ends out of the child; the copy made as its stdout does not
  // carry the flag and survives.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers refer into args, which must stay unchanged until the spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The write end closed next must not stay open here, or reading would never reach the end of
  // output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  child_ = pid;
  fd_ = fds[0];
  answer_.clear();
  return true;
}

void AlbumPicker::stopChooser() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // The test matters: kill with -1 would signal every process it may reach. Waiting afterwards
  // leaves no zombie.
  if (child_ > 0) {
    ::kill(child_, SIGTERM);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }
  child_ = -1;
}

void AlbumPicker::poll() {
  if (child_ <= 0) return;
  char buf[4096];
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) answer_.append(buf, size_t(n));
    else if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    else {  // end of output (or a broken pipe)
      ::close(fd_);
      fd_ = -1;
    }
  }
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) != child_) return;
  // The process is already reaped, so its id is forgotten before answer can reach stopChooser,
  // which might otherwise signal a reused number.
  child_ = -1;
  if (fd_ >= 0) {  // the last bytes may still sit in the pipe
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) answer_.append(buf, size_t(n));
    ::close(fd_);
    fd_ = -1;
  }
  // Takes the first line; without a newline, find gives npos and the whole text is kept.
  const std::string path = answer_.substr(0, answer_.find('\n'));
  answer_.clear();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || path.empty()) {
    pending_ = false;  // cancelled
    return;
  }
  // After a success pending_ is left alone, since the completion may already have opened another
  // pick.
  if (!answer(path)) pending_ = false;  // refused and reported; the chooser is gone
}
