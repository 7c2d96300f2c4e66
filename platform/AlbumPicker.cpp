#include "platform/AlbumPicker.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/ReadFile.h"

extern char** environ;

namespace {
const char* const kExtensions[] = {".png", ".jpg", ".jpeg"};

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}
}  // namespace

AlbumPicker::~AlbumPicker() { stopChooser(); }

bool AlbumPicker::isPictureName(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

void AlbumPicker::open(const std::string& title, const std::string& outputFileName) {
  title_ = title;
  outputName_ = outputFileName;
  pending_ = true;
  if (!window_ || child_ > 0) return;  // headless: the script answers; a chooser already up stays
  if (!startChooser()) {
    SDL_Log("no file chooser (zenity or kdialog) could be started; drop a picture onto the window instead");
    if (failure_) failure_({true, PictureFault::None, "no file chooser (zenity or kdialog) on PATH"});
  }
}

Status AlbumPicker::refuse(PictureFault fault, std::string detail) {
  if (failure_) {
    Failure f = failure_;  // the action may set a new one
    f({false, fault, detail});
  } else {
    SDL_Log("album picker: %s", detail.c_str());
  }
  return Error{std::move(detail)};
}

bool AlbumPicker::startChooser() {
  std::vector<std::string> args;
  if (onPath("zenity"))
    args = {"zenity", "--file-selection", "--title=" + title_, "--file-filter=Pictures | *.png *.jpg *.jpeg"};
  else if (onPath("kdialog")) {
    const char* home = std::getenv("HOME");
    args = {"kdialog", "--title", title_, "--getopenfilename", home && *home == '/' ? home : "/",
            "*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG|Pictures"};
  } else
    return false;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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
  child_ = -1;
  if (fd_ >= 0) {  // the last bytes may still sit in the pipe
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) answer_.append(buf, size_t(n));
    ::close(fd_);
    fd_ = -1;
  }
  const std::string path = answer_.substr(0, answer_.find('\n'));
  answer_.clear();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || path.empty()) {
    pending_ = false;  // cancelled
    return;
  }
  if (!answer(path)) pending_ = false;  // refused and reported; the chooser is gone
}

void AlbumPicker::fileDropped(const std::string& path) {
  if (!pending_) return;
  (void)answer(path);  // a refusal is reported by answer
}

Status AlbumPicker::answer(const std::string& picturePath) {
  if (!pending_) return Error{"no album pick is pending: open the album picker first"};
  if (!isPictureName(picturePath)) return refuse(PictureFault::NotAPicture, "not a PNG or JPEG picture: " + picturePath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(picturePath, ec))
    return refuse(PictureFault::NotAPicture, "no such picture file: " + picturePath);
  // A photo is a few megabytes; anything far larger would stall the frame it is read in.
  constexpr std::uintmax_t kMaxBytes = 64u << 20;
  if (std::filesystem::file_size(picturePath, ec) > kMaxBytes)
    return refuse(PictureFault::TooLarge, "the picture file is larger than 64 MB: " + picturePath);
  auto read = readWholeFile(picturePath);
  if (!read) return refuse(PictureFault::NotAPicture, read.error());
  if (read->empty()) return refuse(PictureFault::NotAPicture, "the picture file is empty: " + picturePath);
  SDL_RWops* rw = SDL_RWFromConstMem(read->data(), int(read->size()));
  const bool picture = rw && (IMG_isPNG(rw) || IMG_isJPG(rw));
  if (rw) SDL_RWclose(rw);
  if (!picture) return refuse(PictureFault::NotAPicture, "not a PNG or JPEG picture: " + picturePath);

  std::string ext = lowerExtension(picturePath);
  if (ext == ".jpeg") ext = ".jpg";
  for (const char* e : kExtensions) (void)dataDir_.remove(outputName_ + e);
  const std::string name = outputName_ + ext;
  if (Status st = dataDir_.writeBytes(name, read.value()); !st) return st;
  pending_ = false;
  stopChooser();  // a drop may answer while the chooser is still up
  if (completion_) {
    Completion c = completion_;  // the completion may set a new one
    c(dataDir_.path(name));
  }
  return Status::success();
}
