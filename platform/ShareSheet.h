#pragma once
// The system share sheet in its desktop form. share() hands over a text, a link and the path
// of a PNG picture. In a window it opens a panel over the scene that shows the picture with
// the text and the link, and offers to copy the text and link to the clipboard, to save a copy
// of the picture into the user's Pictures folder, to open the picture, and to close. Headless
// it shows nothing. Either way it keeps a record of every hand-over, which tests read.
// Nothing is reported back to the caller: whether the user goes on to share is not its business.
#include <functional>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Handle.h"
#include "platform/core/Result.h"

class Object;

class ShareSheet {
 public:
  struct Shared {
    std::string text, url, pngPath;
  };

  explicit ShareSheet(bool window) : window_(window) {}
  void share(const std::string& text, const std::string& url, const std::string& pngPath);

  const std::vector<Shared>& shared() const { return shared_; }
  // Called with each hand-over right after it is recorded (tests look at the picture file
  // exactly when the sheet receives it).
  std::function<void(const Shared&)> onShared;

  // The panel's actions, usable without a window.
  // The text, a line break and the link, through the engine's clipboard.
  static void copyToClipboard(const std::string& text, const std::string& url, Clipboard::Done done);
  // Copies the picture into the Pictures folder under a new, unused name; returns that path.
  static Result<std::string> saveToPictures(const std::string& pngPath);
  // $XDG_PICTURES_DIR, else the XDG user-dirs entry, else ~/Pictures.
  static std::string picturesDir();
  // A file:// URL for an absolute path, with the characters a URL cannot carry escaped.
  static std::string fileUrl(const std::string& path);

  bool panelOpen() const { return bool(panel_); }
  void closePanel();

 private:
  void openPanel(const Shared& s);
  bool window_;
  std::vector<Shared> shared_;
  Handle<Object> panel_;
};
