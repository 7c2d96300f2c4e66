/*
 * Keeps one recently read version in atomics and answers from it without a lock. A caller asks
 * `recent`; on nullopt it reads the version itself and hands it to `read`, with the time and write
 * count taken before that read began.
 */
#include "server/store/sqlite/RecentVersion.h"

std::optional<int64_t> RecentVersion::recent(int64_t nowMicros, int64_t writes) {
  const uint64_t before = sequence_.load(std::memory_order_acquire);
  if (before == 0 || (before & 1) != 0) return std::nullopt;
  const int64_t at = at_.load(std::memory_order_relaxed);
  const int64_t seenWrites = writes_.load(std::memory_order_relaxed);
  const int64_t version = version_.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (sequence_.load(std::memory_order_relaxed) != before) return std::nullopt;
  // With reuseMicros_ 1000 and a read begun at 5000, calls up to 5999 get it, from 6000 to 6999
  // one caller is sent to read, and from 7000 every caller is.
  if (seenWrites != writes || nowMicros < at || nowMicros - at >= 2 * reuseMicros_) return std::nullopt;
  if (nowMicros - at < reuseMicros_) return version;
  // Due for a read: one caller is told to make it, the others meanwhile keep this one.
  int64_t since = refreshingSince_.load(std::memory_order_relaxed);
  if (nowMicros - since < reuseMicros_) return version;
  if (refreshingSince_.compare_exchange_strong(since, nowMicros, std::memory_order_relaxed)) return std::nullopt;
  return version;
}

void RecentVersion::read(int64_t startedMicros, int64_t writes, int64_t version) {
  // One writer at a time; a second drops its version rather than wait.
  if (storing_.exchange(true, std::memory_order_acquire)) return;
  const uint64_t s = sequence_.load(std::memory_order_relaxed);
  // An older read than the one kept is worth less.
  if (s == 0 || startedMicros >= at_.load(std::memory_order_relaxed)) {
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    at_.store(startedMicros, std::memory_order_relaxed);
    writes_.store(writes, std::memory_order_relaxed);
    version_.store(version, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
  }
  storing_.store(false, std::memory_order_release);
}
