// Guards against: fixed point that rounds instead of truncating, computes in double, or
// overflows instead of stopping at the largest value.
#include <gtest/gtest.h>

#include <cstdint>

#include "storage/DesignRecord.h"

namespace {

TEST(FixedPoint, TruncatesTowardZeroInSinglePrecision) {
  struct Case {
    float value;
    int32_t fixed;
  } cases[] = {{1.0f, 100000},  {0.5f, 50000}, {-12.5f, -1250000}, {0.009f, 899},
               {-0.009f, -899}, {0.0f, 0},     {1e30f, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(toFixed(c.value), c.fixed) << c.value;
  EXPECT_EQ(fromFixed(899), 0.00899f);
  EXPECT_EQ(fromFixed(-1250000), -12.5f);
}

}  // namespace
