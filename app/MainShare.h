#pragma once
// The editor screen's share flow: a screenshot (or, on a transparent background, the capture
// camera's picture) handed to the share sheet with the app's link, the test screenshot, and the
// album picture behind the design (picked, loaded a frame later, framed to its shape). Owned by
// go_Main, whose operations of the same names call it; its tasks and timers are the screen's,
// so none outlives it. Every failure ends the activity indicator and says why in the message
// panel.
#include <functional>
#include <string>

#include "platform/AlbumPicker.h"
#include "platform/Task.h"
#include "platform/core/Result.h"

class go_Main;

class MainShare {
 public:
  explicit MainShare(go_Main& screen) : screen_(screen) {}

  // Shares the picture with the first or the second share text; the first comes from the
  // preview's buttons, which it hides while the picture is taken.
  void onShare();
  void onShare2();
  // Shares a picture of the design with `text` and `link` in place of the app's link.
  void shareLink(const std::string& text, const std::string& link);
  // The capture camera's picture is ready.
  void EndCapture();
  // Writes the screenshot file only.
  void onTest();
  void OnPressShowPicker();
  void OnimagePickerCompleted(const std::string& path);
  void LoadAlbumImage(const std::string& path);
  // A picture that cannot be shown, or no way to pick one: the message panel says which.
  void albumFailed(const AlbumPicker::Problem& p);

  // How long a share waits for the screenshot file before it gives up and says so.
  static constexpr float kPictureWaitSeconds = 5;

 private:
  go_Main& screen_;
  // first = from onShare.
  Task shareScreenshot(std::string shareText, std::string url, bool first);
  Task testScreenshot();
  Task loadAlbum(std::string path);
  // Deletes the old picture file, then writes a screenshot without the activity indicator.
  Status takeScreenshot(const std::string& path);
  void shareFailed(bool first);
  // Whether the screenshot file is there, or the wait for it is over.
  WaitUntil pictureWritten();
  // A callback for a component that keeps it (the capture camera): it reaches the screen
  // through a handle, so it does nothing once the screen is gone.
  std::function<void()> onScreen(std::function<void(MainShare&)> f);
};
