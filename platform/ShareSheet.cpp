/*
 * Records each hand-over, tells the onShared listener, and in windowed mode builds a panel from UI
 * objects for it. The panel's buttons call the static helpers here, which use the engine's
 * clipboard and URL opener or copy the file on disk, and the outcome of a copy or save is written
 * to the panel's status line. The panel is held by a handle, so at most one is open and closing is
 * harmless when there is none.
 */
#include "platform/ShareSheet.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/UiKit.h"

namespace fs = std::filesystem;

namespace {
std::string homeDir() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : ".";
}

// The Pictures entry of ~/.config/user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures".
std::string userDirsPictures() {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (cfg && *cfg ? std::string(cfg) : homeDir() + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  const std::string key = "XDG_PICTURES_DIR=";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // Only a leading $HOME is expanded: with a home of /home/me, "$HOME/Pictures" becomes
    // /home/me/Pictures. A value that is still not absolute is passed over and the search goes on.
    if (v.rfind("$HOME", 0) == 0) v = homeDir() + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return {};
}
}  // namespace

void ShareSheet::share(const std::string& text, const std::string& url, const std::string& pngPath) {
  shared_.push_back({text, url, pngPath});
  if (onShared) onShared(shared_.back());
  if (window_ && Engine::exists()) openPanel(shared_.back());
}

std::string ShareSheet::picturesDir() {
  if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x == '/') return x;
  if (std::string u = userDirsPictures(); !u.empty()) return u;
  return homeDir() + "/Pictures";
}

std::string ShareSheet::fileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // The bytes are unsigned so that the shift gives an index of 0 to 15. A space becomes %20, and
  // each byte of a UTF-8 character is escaped by itself, so é becomes %C3%A9. Slashes stay, as
  // they separate the folders.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += char(c);
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void ShareSheet::copyToClipboard(const std::string& text, const std::string& url, Clipboard::Done done) {
  Engine::current().clipboard().copy(text + "\n" + url, std::move(done));
}

Result<std::string> ShareSheet::saveToPictures(const std::string& pngPath) {
  std::error_code ec;
  const fs::path dir = picturesDir();
  fs::create_directories(dir, ec);
  // The result of create_directories is not consulted; what counts is whether the folder is there
  // afterwards, which also covers one that already existed.
  if (!fs::is_directory(dir, ec)) return Error{"cannot create the folder " + dir.string()};
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // copy_file without overwrite fails on an existing name, so two saves never clash.
  for (int n = 1; n < 1000; ++n) {
    const fs::path dest = dir / ("lumitrove-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".png");
    if (fs::exists(dest, ec)) continue;
    if (fs::copy_file(pngPath, dest, fs::copy_options::none, ec)) return dest.string();
    // A name taken between the check above and the copy leads to the next number; any other
    // failure, such as a full disk, ends the search.
    if (ec != std::errc::file_exists) return Error{"cannot save the picture to " + dest.string() + ": " + ec.message()};
  }
  return Error{"cannot find a free name in " + dir.string()};
}

void ShareSheet::closePanel() {
  if (panel_) panel_->destroy();
  panel_ = {};
}

void ShareSheet::openPanel(const Shared& s) {
  using ui::Style;
  using ui::Theme;
  closePanel();
  Engine& engine = Engine::current();
  Object& root = engine.root().addChild("shareSheet");
  panel_ = root.handle();
  Object& card = ui::dialog(root, 1300, 2100);
  ui::label(card, "title", {0, 940}, {1200, 110}, "Share your tiara", 72, Theme::ink, true);

  Object& pic = card.addChild("picture");
  pic.position = {0, 230, 0};
  pic.size = {1100, 1250};
  auto& img = pic.add<Image>();
  img.preserveAspect = true;
  img.setSprite(engine.sprites().loadFile(s.pngPath));

  ui::label(card, "text", {0, -480}, {1200, 90}, s.text, 54, Theme::ink, true);
  ui::label(card, "url", {0, -580}, {1200, 80}, s.url, 34, Theme::accentDark);
  Object& status = ui::label(card, "status", {0, -680}, {1200, 80}, "", 40, Theme::ink);
  // The clipboard's answer may come after the panel has closed, so the callbacks hold a handle and
  // test it rather than keep a reference to the label.
  Handle<Text> statusText = status.get<Text>()->handleAs<Text>();
  auto say = [statusText](const std::string& msg) {
    if (statusText) statusText->setText(msg);
  };

  // The buttons need their own copies: s refers to an element of shared_, and a later share() can
  // move the elements while the panel is still open.
  const std::string text = s.text, url = s.url, path = s.pngPath;
  auto button = [&](const char* name, Vec2 pos, const char* caption, Style style, std::function<void()> fn) {
    ui::button(card, name, pos, {580, 130}, caption, "", {}, "", style).get<Button>()->onClick(std::move(fn));
  };
  button("copy", {-310, -820}, "Copy text & link", Style::Secondary, [say, text, url] {
    copyToClipboard(text, url, [say](const Status& st) { say(st ? "Copied the text and the link" : st.error()); });
  });
  button("save", {310, -820}, "Save to Pictures", Style::Secondary, [say, path] {
    auto r = saveToPictures(path);
    say(r ? "Saved as " + r.value() : r.error());
  });
  button("open", {-310, -970}, "Open the picture", Style::Secondary,
         [path] { Engine::current().urls().open(fileUrl(path)); });
  button("close", {310, -970}, "Close", Style::Primary, [this] { closePanel(); });
}
