// Guards the form reader against: integers read leniently ("+1", " 1", "1.0", "0x1", overflow
// wrapping round), percent-escapes decoded wrongly, and a repeated field resolved by picking
// one of its values (which would let two parts of the system see different requests).
#include <gtest/gtest.h>

#include <limits>

#include "server/protocol/FormBody.h"

namespace {

TEST(FormBodyTest, IntegersAreStrictDecimal) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},
      {"-42", true},
      {"9223372036854775807", true},
      {"-9223372036854775808", true},
      {"", false},
      {"-", false},
      {"+1", false},
      {" 1", false},
      {"1 ", false},
      {"1.0", false},
      {"0x1", false},
      {"1e3", false},
      {"9223372036854775808", false},
      {"-9223372036854775809", false},
      {"99999999999999999999", false},
  };
  for (const auto& [text, ok] : cases) {
    int64_t v = 0;
    EXPECT_EQ(FormBody::parseInteger(text, v), ok) << text;
  }
  int64_t v = 0;
  ASSERT_TRUE(FormBody::parseInteger("-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
}

TEST(FormBodyTest, DecodesEscapesAndRefusesRepeats) {
  FormBody f = FormBody::parse("a=1%2B2+3&b=%zz&c=&d&e=5&e=6&n=%2D7");
  EXPECT_EQ(*f.text("a"), "1+2 3");
  EXPECT_EQ(*f.text("b"), "%zz");
  EXPECT_EQ(*f.text("c"), "");
  EXPECT_EQ(*f.text("d"), "");
  EXPECT_EQ(f.text("e"), nullptr);
  EXPECT_EQ(f.integer("e", 0, 10).code(), DetailCode::kBadField);
  EXPECT_EQ(f.integer("n", -10, 10).value(), -7);
  EXPECT_FALSE(f.integer("n", 0, 10));
  EXPECT_FALSE(f.integer("missing", 0, 10));
}

}  // namespace
