#pragma once
// A fixed set of database connections shared by the HTTP worker threads. acquire() blocks
// until one is free; the lease gives it back when it goes out of scope. use() tells how many
// are lent and how many callers wait, for the metrics.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How many connections a pool has, how many are lent out, and how many callers wait for one.
struct PoolUse {
  int size = 0, inUse = 0, waiting = 0;
};

template <class Connection>
class ConnectionPool {
 public:
  class Lease {
   public:
    Lease(ConnectionPool* pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
    Lease(Lease&&) noexcept = default;
    ~Lease() {
      if (c_) pool_->release(std::move(c_));
    }
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> c_;
  };

  void add(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(c));
    ++size_;
  }

  // Runs `check` on each connection as it is lent, before its caller has it (and outside the
  // pool's lock). Call before the pool is shared.
  void onLend(std::function<void(Connection&)> check) { onLend_ = std::move(check); }

  Lease acquire() {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      ready_.wait(lock, [&] { return !free_.empty(); });
      --waiting_;
      c = std::move(free_.back());
      free_.pop_back();
    }
    if (onLend_) onLend_(*c);
    return Lease(this, std::move(c));
  }

  PoolUse use() {
    std::lock_guard lock(mutex_);
    return {size_, size_ - static_cast<int>(free_.size()), waiting_};
  }

 private:
  void release(std::unique_ptr<Connection> c) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(std::move(c));
    }
    ready_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> free_;
  int size_ = 0, waiting_ = 0;
  std::function<void(Connection&)> onLend_;
};
