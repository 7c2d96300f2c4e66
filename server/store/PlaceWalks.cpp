/*
 * Keeps sparse places in each listing order, read by one background thread. near answers from the
 * last successful walk and at most sets a flag and wakes the thread; run does the walking and
 * stores the result. One mutex guards the orders, the walk count and the stop flag.
 */
#include "server/store/PlaceWalks.h"

#include <algorithm>
#include <chrono>

namespace {
int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// The thread starts in the initializer list, so thread_ must stay the last member: run uses the
// others at once.
PlaceWalks::PlaceWalks(Walker walker, Settings settings)
    : walker_(std::move(walker)), settings_(settings), thread_([this] { run(); }) {}

PlaceWalks::~PlaceWalks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::optional<PlaceWalks::Place> PlaceWalks::near(int sort, int64_t offset, int64_t version) {
  std::unique_lock lock(mutex_);
  Order& o = orders_.at(static_cast<size_t>(sort - 1));
  const bool never = o.walkedAt == 0;
  const int64_t age = steadyMicros() - o.walkedAt;
  // A walk that took 300,000 microseconds is not repeated for 3 seconds, even with a refresh time
  // of 1 second.
  if (!o.asked &&
      (never || (o.walk.version != version && age >= std::max(settings_.refreshMicros, 10 * o.tookMicros)))) {
    o.asked = true;
    wake_.notify_all();
  }
  // Offset 100 with stride 32 gives 3, so the third key is returned with offset 96.
  const int64_t noted = std::min(offset / settings_.stride, static_cast<int64_t>(o.walk.keys.size()));
  if (noted == 0) return std::nullopt;
  return Place{o.walk.keys[static_cast<size_t>(noted - 1)], noted * settings_.stride};
}

int64_t PlaceWalks::walks() const {
  std::lock_guard lock(mutex_);
  return walks_;
}

void PlaceWalks::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      return stopping_ || std::any_of(orders_.begin(), orders_.end(), [](const Order& o) { return o.asked; });
    });
    if (stopping_) return;
    for (size_t i = 0; i < orders_.size(); ++i) {
      if (!orders_[i].asked) continue;
      const int64_t startedAt = steadyMicros();
      // Unlocked while walking, so near and walks are not held up by the database.
      lock.unlock();
      auto walk = walker_(static_cast<int>(i) + 1, settings_.stride);
      lock.lock();
      Order& o = orders_[i];
      o.asked = false;
      // A failed walk keeps the places it had; it is asked for again after the refresh time.
      o.walkedAt = startedAt;
      o.tookMicros = steadyMicros() - startedAt;
      if (walk) o.walk = std::move(walk.value());
      ++walks_;
      if (stopping_) return;
    }
  }
}
