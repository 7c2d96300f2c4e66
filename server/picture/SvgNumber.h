#pragma once
// A number as SVG attribute text: shortest round-trip form to 9 digits, never "nan" or "inf"
// (a value that is not finite is written as 0), so nothing but a number reaches the document.
#include <charconv>
#include <cmath>
#include <string>

inline std::string svgNumber(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
  return ec == std::errc() ? std::string(buf, end) : "0";
}
