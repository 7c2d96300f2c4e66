/*
 * Parses a strict decimal integer, leaving out untouched on failure.
 */
#include "server/base/DecimalInteger.h"

#include <limits>

bool parseDecimalInteger(std::string_view t, int64_t& out) {
  bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  // Nineteen digits reach at most 9999999999999999999, which fits uint64_t, so the loop cannot
  // overflow.
  if (t.empty() || t.size() > 19) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // The negative range is one larger: 9223372036854775808 passes only with a minus sign.
  if (v > kMax + (negative ? 1 : 0)) return false;
  out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}
