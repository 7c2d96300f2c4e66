#include "platform/ScriptPlayer.h"

#include <iostream>
#include <sstream>

namespace {
ScriptPlayer* g_player = nullptr;
}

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

bool ScriptPlayer::waiting() const { return waitUntil_ >= 0 && Engine::current().time() < waitUntil_ - 1e-9; }

void ScriptPlayer::tick() {
  if (failed_ || waiting()) return;
  waitUntil_ = -1;
  if (lines_.empty()) {
    if (!reportedDone_) std::cout << "script: done" << std::endl;
    reportedDone_ = true;
    return;
  }
  const std::string line = lines_.front();
  lines_.pop_front();
  ++lineNumber_;
  std::istringstream words(line);
  std::string cmd, arg;
  words >> cmd >> arg;
  if (cmd == "wait") {
    try {
      waitUntil_ = Engine::current().time() + std::stod(arg);
      return;
    } catch (...) {
      // falls through to the runner, which words the error
    }
  }
  if (Status st = runner_.runLine(line); !st) {
    failed_ = true;
    lines_.clear();
    std::cerr << "script: line " << lineNumber_ << ": " << st.error() << std::endl;
  }
}
