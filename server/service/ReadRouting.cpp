/*
 * Chooses which of two stores answers a listing. A caller takes a store from storeFor and hands it
 * to read, which reports a failure to failed and turns to the other store. Two pieces of state
 * steer the choice: a deadline for each account that wrote, in seconds of the given clock, and one
 * pause for the replica, in steady milliseconds.
 */
#include "server/service/ReadRouting.h"

#include <chrono>

namespace {
int64_t steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

ReadRouting::ReadRouting(Store& primary, const Clock& clock, int64_t readYourWritesSeconds, Note note)
    : primary_(primary), clock_(clock), readYourWritesSeconds_(readYourWritesSeconds), note_(std::move(note)) {}

bool ReadRouting::resting() const { return steadyMillis() < replicaDownUntil_.load(); }

Store& ReadRouting::storeFor(int64_t account) {
  if (!replica_ || resting()) return primary_;
  std::lock_guard lock(writersMutex_);
  auto it = recentWriters_.find(account);
  if (it == recentWriters_.end()) return *replica_;
  // With a window of 5, a write at 100 stores 105: a listing at 104 reads the primary, one at 105
  // drops the entry and reads the replica.
  if (clock_() < it->second) return primary_;
  recentWriters_.erase(it);
  return *replica_;
}

void ReadRouting::wrote(int64_t account) {
  if (!replica_ || readYourWritesSeconds_ == 0) return;
  const int64_t now = clock_();
  std::lock_guard lock(writersMutex_);
  // Bounded: past 100,000 writers in the window, the ones whose window ended go.
  if (recentWriters_.size() >= 100000) std::erase_if(recentWriters_, [now](const auto& e) { return e.second <= now; });
  recentWriters_[account] = now + readYourWritesSeconds_;
}

void ReadRouting::failed(Store& store, const std::string& error) {
  if (&store == &primary_) {
    ++primaryFailures_;
    return;
  }
  ++replicaFailures_;
  // Tested before the pause is set below, so failures during a pause add no further note, though
  // each one pushes its end back.
  if (note_ && !resting())
    note_("replica: " + error + "; listings from the primary for " + std::to_string(kReplicaRetrySeconds) + " s");
  replicaDownUntil_ = steadyMillis() + int64_t{kReplicaRetrySeconds} * 1000;
}

ReadRouting::Counts ReadRouting::counts() const {
  return {primaryReads_.load(), replicaReads_.load(), replicaFailures_.load(), primaryFailures_.load()};
}
