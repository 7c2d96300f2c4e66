#pragma once
// The design number in a path such as "/d/123.svg": the digits between a fixed prefix and a
// fixed ending. Strict, so that one design has one address: digits only, no sign, no leading
// zero, no spaces or escapes, at most 18 digits (no overflow); anything else is no design.
#include <cstdint>
#include <optional>
#include <string_view>

class DesignPath {
 public:
  static std::optional<int64_t> parse(std::string_view path, std::string_view prefix, std::string_view ending);
};
