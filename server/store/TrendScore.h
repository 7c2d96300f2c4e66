#pragma once
// The "trending" order: likes weighted by recency. A score that decays with the clock
// (likes / (age + 2)^1.5) would reorder the whole table every hour and cannot be indexed, so the
// score is stored and depends only on the design:
//   score = log2(1 + likes) + createdAt / 43200
// Doubling the likes is worth as much as being posted twelve hours later. Two designs keep
// their relative order as time passes, so the stored score stays valid and an index on it
// serves the listing; only a like changes it.
#include <cstdint>

class TrendScore {
 public:
  static constexpr double kHalfDaySeconds = 43200.0;
  static double of(int64_t likes, int64_t createdAt);
};
