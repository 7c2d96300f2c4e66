// Guards the design number read from a path against: signs, spaces, escapes, leading zeros or
// a trailing part that would let one design have many addresses (and many cache entries);
// numbers that overflow; a prefix or ending that only nearly matches.
#include <gtest/gtest.h>

#include "server/protocol/DesignPath.h"

TEST(DesignPath, ParsesOnlyPlainDigits) {
  struct Case {
    const char* path;
    std::optional<int64_t> id;
  };
  const Case cases[] = {
      {"/d/1.svg", 1},
      {"/d/123456789012345678.svg", 123456789012345678},
      {"/d/1234567890123456789.svg", std::nullopt},  // 19 digits
      {"/d/99999999999999999999.svg", std::nullopt},
      {"/d/0.svg", std::nullopt},
      {"/d/007.svg", std::nullopt},
      {"/d/-1.svg", std::nullopt},
      {"/d/+1.svg", std::nullopt},
      {"/d/ 1.svg", std::nullopt},
      {"/d/1 .svg", std::nullopt},
      {"/d/%31.svg", std::nullopt},
      {"/d/1e3.svg", std::nullopt},
      {"/d/0x1.svg", std::nullopt},
      {"/d/.svg", std::nullopt},
      {"/d/1.svg/", std::nullopt},
      {"/d/1.svgx", std::nullopt},
      {"/d/1.png", std::nullopt},
      {"/d/1/2.svg", std::nullopt},
      {"/d/../1.svg", std::nullopt},
      {"/dd/1.svg", std::nullopt},
      {"d/1.svg", std::nullopt},
      {"/d/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DesignPath::parse(c.path, "/d/", ".svg"), c.id) << c.path;
  EXPECT_EQ(DesignPath::parse("/d/42", "/d/", ""), 42) << "no ending";
  EXPECT_EQ(DesignPath::parse("/d/42.", "/d/", ""), std::nullopt);
}
