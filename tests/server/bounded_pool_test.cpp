// Guards the pool that slow work runs on against: a job taken when the queue is full (memory
// without bound) or refused while there is room; a job that waited too long run anyway, or
// left without an answer; a job both run and given up, or neither (a request answered twice,
// or never); jobs still queued when the pool goes lost instead of given up.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "server/base/BoundedPool.h"

namespace {

// Holds the pool's one thread until opened.
struct Gate {
  std::promise<void> open, entered;
  std::shared_future<void> opened = open.get_future().share();
  void hold(BoundedPool& pool) {
    ASSERT_TRUE(pool.submit([this] { entered.set_value(), opened.wait(); }, [] { FAIL() << "the gate expired"; }));
    entered.get_future().wait();
  }
};

struct Outcome {
  std::atomic<int> ran{0}, expired{0};
  std::promise<void> done;
  std::function<void()> run() {
    return [this] { ++ran, done.set_value(); };
  }
  std::function<void()> expire() {
    return [this] { ++expired, done.set_value(); };
  }
};

TEST(BoundedPool, AJobBeyondTheQueueIsRefusedAndTheQueuedOnesRunInOrder) {
  BoundedPool pool({1, 2, std::chrono::hours(1), 0});
  Gate gate;
  gate.hold(pool);
  Outcome first, second, third;
  std::atomic<int> order{0};
  int firstAt = 0, secondAt = 0;
  ASSERT_TRUE(pool.submit([&] { firstAt = ++order, first.done.set_value(); }, first.expire()));
  ASSERT_TRUE(pool.submit([&] { secondAt = ++order, second.done.set_value(); }, second.expire()));
  EXPECT_EQ(pool.queued(), 2u);
  EXPECT_FALSE(pool.submit(third.run(), third.expire())) << "the queue is full";
  gate.open.set_value();
  first.done.get_future().wait();
  second.done.get_future().wait();
  EXPECT_EQ(firstAt, 1);
  EXPECT_EQ(secondAt, 2);
  EXPECT_EQ(first.expired + second.expired + third.ran + third.expired, 0);
  EXPECT_TRUE(pool.submit([] {}, [] {})) << "room again";
}

TEST(BoundedPool, AJobThatWaitsTooLongIsGivenUpAndNeverRuns) {
  BoundedPool pool({1, 4, std::chrono::milliseconds(50), 0});
  Gate gate;
  gate.hold(pool);
  Outcome late;
  ASSERT_TRUE(pool.submit(late.run(), late.expire()));
  late.done.get_future().wait();  // while the only thread is still held
  EXPECT_EQ(late.expired, 1);
  EXPECT_EQ(pool.queued(), 0u);
  gate.open.set_value();
  Outcome after;
  ASSERT_TRUE(pool.submit(after.run(), after.expire()));
  after.done.get_future().wait();
  EXPECT_EQ(after.ran, 1);
  EXPECT_EQ(late.ran, 0) << "given up means not run later";
}

TEST(BoundedPool, JobsStillQueuedWhenThePoolGoesAreGivenUp) {
  Outcome queued;
  Gate gate;
  {
    BoundedPool pool({1, 4, std::chrono::hours(1), 0});
    gate.hold(pool);
    ASSERT_TRUE(pool.submit(queued.run(), queued.expire()));
    gate.open.set_value();  // the held job ends; the queued one may run or be given up, once
  }
  EXPECT_EQ(queued.ran + queued.expired, 1);
}

}  // namespace
