/*
 * Works through a queue of script lines from the frame loop: a tick advances the clock, settles
 * the pending wait, then takes at most one further line. A wait lives either in waitUntil_ with an
 * optional untilName_, or in wait_ as a probe from the runner; waiting() reads both forms and
 * tick() clears them. Failure empties the queue and sets failed_, which nothing resets, so lines
 * queued afterwards stay unrun.
 */
#include "platform/ScriptPlayer.h"

#include <iostream>
#include <sstream>

namespace {
ScriptPlayer* g_player = nullptr;
}

// The first player built becomes the current one and stays so until it is destroyed; a second one
// alive at that time is not promoted.
ScriptPlayer::ScriptPlayer(ScriptRunner& runner) : runner_(runner) {
  if (!g_player) g_player = this;
}
ScriptPlayer::~ScriptPlayer() {
  if (g_player == this) g_player = nullptr;
}
ScriptPlayer* ScriptPlayer::current() { return g_player; }

void ScriptPlayer::queue(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines_.push_back(line);
  reportedDone_ = false;
}

bool ScriptPlayer::shown(const std::string& name) const {
  auto o = runner_.findObject(name);
  return o && o.value()->activeInHierarchy();
}

// The 1e-9 slack absorbs rounding in the summed frame times, so a wait does not last one frame too
// long.
bool ScriptPlayer::waiting() const {
  if (wait_) return !waitEnded_ && clock_ < waitUntil_ - 1e-9;
  if (waitUntil_ < 0) return false;
  if (!untilName_.empty() && shown(untilName_) == untilShown_) return false;
  return clock_ < waitUntil_ - 1e-9;
}

void ScriptPlayer::tick(float seconds) {
  clock_ += seconds;
  // Polled before the deadline is looked at, so an answer arriving in the very frame where time
  // runs out still counts.
  if (wait_ && !waitEnded_) waitEnded_ = wait_->poll();
  if (failed_ || waiting()) return;
  if (wait_) {
    // Out of the wait: its probe answered (a failure fails the play) or its time ran out.
    Status ended = waitEnded_ ? *waitEnded_ : Status(Error{wait_->failure});
    wait_.reset();
    waitEnded_.reset();
    waitUntil_ = -1;
    if (!ended) {
      failed_ = true;
      lines_.clear();
      std::cerr << "script: line " << lineNumber_ << ": " << ended.error() << std::endl;
      return;
    }
  }
  // waiting() has just returned false, so a state that still differs from the wanted one means
  // that the deadline passed.
  if (!untilName_.empty() && shown(untilName_) != untilShown_) {
    failed_ = true;
    lines_.clear();
    std::cerr << "script: line " << lineNumber_ << ": \"" << untilName_ << "\" did not become "
              << (untilShown_ ? "visible" : "hidden") << " in time (" << untilLine_ << ")" << std::endl;
    return;
  }
  waitUntil_ = -1;
  untilName_.clear();
  if (lines_.empty()) {
    if (!reportedDone_) std::cout << "script: done" << std::endl;
    reportedDone_ = true;
    return;
  }
  const std::string line = lines_.front();
  lines_.pop_front();
  ++lineNumber_;
  std::istringstream words(line);
  std::string cmd, arg, name, limit;
  words >> cmd >> arg >> name >> limit;
  // The runner's own waits would block the page; these two wait while the frames go on.
  // Malformed ones fall through to the runner, which words the error.
  try {
    if (cmd == "wait") {
      waitUntil_ = clock_ + std::stod(arg);
      return;
    }
    if (cmd == "wait-until" && (arg == "visible" || arg == "hidden") && !name.empty()) {
      // The number is parsed before untilName_ is set: a missing or bad one throws here and leaves
      // no half-started wait behind.
      waitUntil_ = clock_ + std::stod(limit);
      untilName_ = name;
      untilShown_ = arg == "visible";
      untilLine_ = line;
      return;
    }
  } catch (...) {
  }
  if (auto wait = runner_.startWait(line)) {
    if (!*wait) {
      failed_ = true;
      lines_.clear();
      std::cerr << "script: line " << lineNumber_ << ": " << wait->error() << std::endl;
      return;
    }
    waitUntil_ = clock_ + wait->value().seconds;
    wait_ = std::move(wait->value());
    return;
  }
  // The page's size is the browser's to set; the runner's resize would block the page.
  if (cmd == "resize") {
    failed_ = true;
    lines_.clear();
    std::cerr << "script: line " << lineNumber_ << ": resize is for a desktop window; a page follows its browser"
              << std::endl;
    return;
  }
  if (Status st = runner_.runLine(line); !st) {
    failed_ = true;
    lines_.clear();
    std::cerr << "script: line " << lineNumber_ << ": " << st.error() << std::endl;
  }
}
