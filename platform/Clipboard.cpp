/*
 * Requests end in finish(), which keeps a text that succeeded and then calls back: at once when
 * refused or headless, otherwise when answered() brings the id.
 */
#include "platform/Clipboard.h"

void Clipboard::finish(const std::string& text, const Status& st, const Done& done) {
  if (st) copied_.push_back(text);
  if (done) done(st);
}

void Clipboard::copy(const std::string& text, Done done) {
  if (!refusal_.empty()) {
    const Status st = Error{std::move(refusal_)};
    refusal_.clear();
    finish(text, st, done);
    return;
  }
  if (!system_) {
    finish(text, Status::success(), done);
    return;
  }
  const int id = ++nextId_;
  // Stored before writeSystem(), which may answer before it returns.
  pending_[id] = Pending{text, std::move(done)};
  writeSystem(id, text);
}

void Clipboard::answered(int id, const Status& st) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  Pending p = std::move(it->second);
  pending_.erase(it);
  finish(p.text, st, p.done);
}
