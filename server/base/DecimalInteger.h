#pragma once
// A signed decimal integer written the strict way the protocol and the command line take it:
// an optional '-', then 1 to 19 digits, nothing else, within int64_t.
#include <cstdint>
#include <string_view>

bool parseDecimalInteger(std::string_view text, int64_t& out);
