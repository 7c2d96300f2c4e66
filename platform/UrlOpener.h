#pragma once
// Opens a link in the desktop's browser (xdg-open, started directly, never through a shell).
// Headless, it only records the links, so tests can read them.
#include <sys/types.h>

#include <string>
#include <vector>

class UrlOpener {
 public:
  explicit UrlOpener(bool launch) : launch_(launch) {}
  ~UrlOpener();
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;
  void open(const std::string& url);
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  void reap();
  bool launch_;
  std::vector<std::string> opened_;
  std::vector<pid_t> children_;
};
