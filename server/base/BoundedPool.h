#pragma once
// A few threads of their own for slow work, behind a bounded queue, so that the work can take
// neither the threads that serve everything else nor unbounded memory. A job that finds the
// queue full is refused at once; one that has waited `maxWait` without a thread starting it is
// given up (its `expire` runs, on the pool's watch thread) and never runs. Every job submitted
// gets exactly one of run or expire, also when the pool is destroyed with jobs still queued
// (they expire). The threads may run at a lower scheduling priority than the process's others.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BoundedPool {
 public:
  struct Options {
    int threads = 1;
    size_t queue = 64;  // jobs waiting for a thread, at most
    std::chrono::milliseconds maxWait{3000};
    // Added to the threads' niceness (Linux); 0 keeps the process's. A large one starves the
    // work whenever anything else keeps the cores busy; the pictures' lane takes a small one.
    int nice = 0;
  };
  explicit BoundedPool(Options options);
  ~BoundedPool();
  BoundedPool(const BoundedPool&) = delete;
  BoundedPool& operator=(const BoundedPool&) = delete;

  // False, with neither function run, when the queue is full.
  bool submit(std::function<void()> run, std::function<void()> expire);

  // Jobs waiting and jobs running now; for tests, benchmarks and metrics.
  size_t queued() const;
  bool full() const;
  int running() const;
  int threads() const { return int(workers_.size()); }

 private:
  struct Job {
    std::function<void()> run, expire;
    std::chrono::steady_clock::time_point deadline;
  };
  void work();
  void watch();

  const Options options_;
  mutable std::mutex mutex_;
  std::condition_variable ready_, watchWake_;
  std::deque<Job> queue_;  // oldest first: deadlines in order
  int running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread watcher_;
};
