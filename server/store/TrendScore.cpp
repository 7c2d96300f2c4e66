/*
 * Computes a design's sortable score.
 */
#include "server/store/TrendScore.h"

#include <cmath>

// Negative likes count as 0, keeping log2 finite.
double TrendScore::of(int64_t likes, int64_t createdAt) {
  return std::log2(1.0 + static_cast<double>(likes < 0 ? 0 : likes)) + static_cast<double>(createdAt) / kHalfDaySeconds;
}
