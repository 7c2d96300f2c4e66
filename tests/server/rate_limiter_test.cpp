// Guards the token buckets against: a burst larger than set, a refill faster or slower than
// set, a Retry-After that is 0 or too short, a clock set back that hands out tokens, and a
// table of many one-off keys that forgets a busy key's empty bucket.
#include <gtest/gtest.h>

#include "server/http/RateLimiter.h"

namespace {

TEST(RateLimiterTest, BurstThenEvenRefill) {
  RateLimiter limiter(3, 0.5);  // one token every two seconds
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.take("a", 100), 0) << i;
  EXPECT_EQ(limiter.take("a", 100), 2);
  EXPECT_EQ(limiter.take("a", 101), 1);
  EXPECT_EQ(limiter.take("a", 50), 1) << "a clock set back gives nothing";
  EXPECT_EQ(limiter.take("a", 102), 0);
  EXPECT_EQ(limiter.take("a", 102), 2);
  EXPECT_EQ(limiter.take("b", 102), 0) << "keys are independent";
  EXPECT_EQ(limiter.take("a", 1000), 0);
  EXPECT_EQ(limiter.take("a", 1000), 0);
  EXPECT_EQ(limiter.take("a", 1000), 0);
  EXPECT_NE(limiter.take("a", 1000), 0) << "a long pause refills to the burst, no further";
}

TEST(RateLimiterTest, ManyKeysDoNotFreeABusyOne) {
  RateLimiter limiter(1, 0.01, 10);  // a token per 100 s; at most 10 keys
  for (int i = 0; i < 9; ++i) EXPECT_EQ(limiter.take("once-" + std::to_string(i), i), 0);
  EXPECT_EQ(limiter.take("busy", 150), 0);
  // The table is full: the one-off keys have refilled and go, the busy one stays empty.
  EXPECT_EQ(limiter.take("newcomer", 200), 0);
  EXPECT_NE(limiter.take("busy", 200), 0);
}

}  // namespace
