#pragma once
// Plays an automation script against an engine that runs in real time (a window, or the
// browser page), where ScriptRunner would step the virtual clock itself. One line runs per
// frame; `wait SECONDS` lets that much real time pass while the frames go on, so network
// answers and animations arrive as they would for a user, and `wait-until visible|hidden NAME
// SECONDS` lets the frames go on until NAME is shown or hidden (failing after SECONDS), as
// do the waits the runner was given (ScriptRunner::addWait);
// `resize` is refused, since a page's size is its browser's. Lines may be queued at any time
// (the browser's test hook does). The first failing line stops the play and is reported on
// stderr as "script: line N: ...", the end of the queue as "script: done" on stdout.
#include <deque>
#include <optional>
#include <string>

#include "platform/ScriptRunner.h"

class ScriptPlayer {
 public:
  explicit ScriptPlayer(ScriptRunner& runner);
  ~ScriptPlayer();
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;
  // The player of this process, if any (the browser's hook reaches it here).
  static ScriptPlayer* current();

  // Appends the lines of `text` (one command a line).
  void queue(const std::string& text);
  // Once a frame, with the seconds since the last call: runs the next line unless a wait is
  // still running. Frames the engine skipped as idle count too.
  void tick(float seconds);
  bool idle() const { return lines_.empty() && !waiting(); }
  bool failed() const { return failed_; }

 private:
  bool waiting() const;
  bool shown(const std::string& name) const;
  ScriptRunner& runner_;
  std::deque<std::string> lines_;
  int lineNumber_ = 0;
  double clock_ = 0;       // seconds played so far
  double waitUntil_ = -1;  // on clock_; -1 when not waiting
  // A pending wait-until: the object, whether it should be shown, and the line's text.
  std::string untilName_, untilLine_;
  bool untilShown_ = false;
  // A wait the runner started (ScriptRunner::addWait), asked once a frame, and its answer.
  std::optional<ScriptRunner::Wait> wait_;
  std::optional<Status> waitEnded_;
  bool failed_ = false;
  bool reportedDone_ = true;
};
