/*
 * Runs jobs on worker threads while one watcher expires those that wait too long. Both take jobs
 * from the front of the same queue under one mutex, so whoever removes a job alone decides whether
 * it runs or expires. Callbacks are called with the mutex released, so they do not hold up submit
 * or the other threads.
 */
#include "server/base/BoundedPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cassert>

BoundedPool::BoundedPool(Options options) : options_(options) {
  assert(options.threads >= 1 && options.queue >= 1 && "BoundedPool: give it a thread and a queue place at least");
  for (int i = 0; i < options_.threads; ++i) workers_.emplace_back([this] { work(); });
  watcher_ = std::thread([this] { watch(); });
}

BoundedPool::~BoundedPool() {
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Emptying the queue here keeps these jobs from the threads; they expire on the destroying
    // thread, after running jobs have finished and all threads are joined.
    left.swap(queue_);
  }
  ready_.notify_all();
  watchWake_.notify_all();
  for (auto& t : workers_) t.join();
  watcher_.join();
  for (Job& job : left) job.expire();
}

bool BoundedPool::submit(std::function<void()> run, std::function<void()> expire) {
  {
    std::lock_guard lock(mutex_);
    // Also refuses once the pool is stopping, since nobody would take the job.
    if (stopping_ || queue_.size() >= options_.queue) return false;
    queue_.push_back({std::move(run), std::move(expire), std::chrono::steady_clock::now() + options_.maxWait});
  }
  ready_.notify_one();
  // The watcher sleeps without a deadline while the queue is empty, so it must be woken to time
  // this job.
  watchWake_.notify_one();
  return true;
}

void BoundedPool::work() {
  // Slow work yields to the rest of the process when the cores are all busy.
  if (options_.nice > 0) setpriority(PRIO_PROCESS, id_t(gettid()), getpriority(PRIO_PROCESS, 0) + options_.nice);
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    job.run();
    job = {};  // whatever the job holds goes before the next one is taken
    lock.lock();
    --running_;
  }
}

void BoundedPool::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      watchWake_.wait(lock);
      continue;
    }
    // Every job gets the same maxWait, so the front one is due first. After any wake the loop
    // looks again, as a worker may have taken it.
    if (const auto deadline = queue_.front().deadline; std::chrono::steady_clock::now() < deadline) {
      watchWake_.wait_until(lock, deadline);
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job.expire();
    job = {};
    lock.lock();
  }
}

size_t BoundedPool::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool BoundedPool::full() const {
  std::lock_guard lock(mutex_);
  return queue_.size() >= options_.queue;
}

int BoundedPool::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}
