#pragma once
// A room's code: six characters of Crockford's base 32 (0-9 A-Z without I L O U), 30 bits from
// the operating system's random source. Read leniently: any case, I and L as 1, O as 0.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

namespace roomcode {
inline constexpr size_t kLength = 6;
// A new code; an error when the random source fails.
Result<std::string> make();
// The code as written by make(), or nothing when `text` is not one.
std::optional<std::string> read(std::string_view text);
}  // namespace roomcode
