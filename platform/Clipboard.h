#pragma once
// The system clipboard, for text. The desktop window hands it to SDL, which gives it to the
// window system; the browser to navigator.clipboard, or where that is refused, to a hidden
// text area and the copy command (web/ClipboardSystem.cpp). Headless, nothing leaves the process:
// the text is only kept here. Every text that reached the clipboard is kept, so tests and
// scripts can read what was copied.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Result.h"

class Clipboard {
 public:
  // Learns whether the text reached the clipboard: before copy() returns on the desktop, when
  // the page answers in the browser (a later frame).
  using Done = std::function<void(const Status&)>;

  explicit Clipboard(bool system) : system_(system) {}
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  void copy(const std::string& text, Done done);
  // The texts that reached the clipboard, oldest first.
  const std::vector<std::string>& copied() const { return copied_; }
  // Automation: the next copy fails with `why`, as a refused clipboard would.
  void refuseNext(std::string why) { refusal_ = std::move(why); }

  // The system's answer to copy number `id` (ClipboardSystem.cpp, web/ClipboardSystem.cpp).
  void answered(int id, const Status& st);

 private:
  // Hands the text to the system; its answer comes through answered(id, ...), perhaps at once.
  void writeSystem(int id, const std::string& text);
  void finish(const std::string& text, const Status& st, const Done& done);
  bool system_;
  std::vector<std::string> copied_;
  std::string refusal_;
  struct Pending {
    std::string text;
    Done done;
  };
  std::map<int, Pending> pending_;
  int nextId_ = 0;
};
