#pragma once
// The photo-album picker in its desktop form. open() lets the user choose a picture; the
// chosen file is copied into the data directory under the output file name (keeping its
// extension) and the completion is called with the copy's path. A cancel calls nothing.
//
// In a window the desktop's file chooser (zenity, else kdialog) runs as a child process,
// started without a shell; its answer is read without blocking, once a frame (poll). A
// picture file dropped onto the window answers a pending pick as well. Headless, the
// automation script answers with answer(FILE).
//
// A chosen path is only ever read, never executed or passed to another command. A refused
// file and a missing chooser are reported through the failure action, for the user to see.
#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/PictureDecoder.h"
#include "platform/core/DataDir.h"
#include "platform/core/Result.h"

class AlbumPicker {
 public:
  using Completion = std::function<void(const std::string& path)>;
  // What went wrong: no chooser could be started (noChooser), or a file was refused (fault).
  struct Problem {
    bool noChooser = false;
    PictureFault fault = PictureFault::None;
    std::string detail;
  };
  using Failure = std::function<void(const Problem&)>;

  AlbumPicker(bool window, const DataDir& dataDir) : window_(window), dataDir_(dataDir) {}
  ~AlbumPicker();
  AlbumPicker(const AlbumPicker&) = delete;
  AlbumPicker& operator=(const AlbumPicker&) = delete;

  void setCompletion(Completion c) { completion_ = std::move(c); }
  void setFailure(Failure f) { failure_ = std::move(f); }
  // Called by open() once a pick is pending, with its title: where there is no desktop file
  // chooser (the browser), the host offers its own and answers through fileDropped().
  std::function<void(const std::string& title)> onOpen;
  void open(const std::string& title, const std::string& outputFileName);
  bool pending() const { return pending_; }
  const std::string& title() const { return title_; }

  // Completes the pending pick with a picture file. Fails, changing nothing, when no pick is
  // pending or the file is not a readable PNG or JPEG; a refused file is also reported to the
  // failure action, and the pick stays open.
  Status answer(const std::string& picturePath);
  // A file dropped onto the window: answers a pending pick; anything else is ignored.
  void fileDropped(const std::string& path);
  // Once a frame: collects the chooser's answer when it has finished.
  void poll();
  // Whether the desktop's chooser is up: an idle window still polls it (WindowLoop).
  bool choosing() const { return child_ > 0; }

  // Whether the path names a picture this picker accepts (.png, .jpg, .jpeg).
  static bool isPictureName(const std::string& path);

 private:
  bool startChooser();
  void stopChooser();
  Status refuse(PictureFault fault, std::string detail);

  bool window_;
  const DataDir& dataDir_;
  Completion completion_;
  Failure failure_;
  bool pending_ = false;
  std::string title_, outputName_;
  pid_t child_ = -1;
  int fd_ = -1;  // the read end of the chooser's stdout
  std::string answer_;
};
