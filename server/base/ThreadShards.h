#pragma once
// State that many threads add to and few read whole (the access log's waiting lines, the
// request counters): one copy per shard, each under its own mutex, and each thread works on
// the shard it was dealt when it first asked. With no more threads than shards, a thread
// never waits for another and no cache line moves between cores; a reader visits them all.
#include <array>
#include <cstddef>
#include <mutex>
#include <utility>

// The calling thread's number: 0, 1, 2, ... in the order threads first ask.
size_t threadSlot();

template <class T, size_t N = 32>
class ThreadShards {
 public:
  struct alignas(64) Shard {
    std::mutex mutex;
    T value{};
  };

  // Runs f(T&) on the calling thread's shard, under its lock; returns what f returns.
  template <class F>
  auto withMine(F&& f) {
    Shard& s = shards_[threadSlot() % N];
    std::lock_guard lock(s.mutex);
    return f(s.value);
  }
  // Runs f(T&) on each shard in turn, each under its lock.
  template <class F>
  void forEach(F&& f) {
    for (Shard& s : shards_) {
      std::lock_guard lock(s.mutex);
      f(s.value);
    }
  }
  template <class F>
  void forEach(F&& f) const {
    for (Shard& s : shards_) {
      std::lock_guard lock(s.mutex);
      f(std::as_const(s.value));
    }
  }

 private:
  mutable std::array<Shard, N> shards_;
};
