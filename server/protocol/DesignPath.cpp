/*
 * Cuts the fixed prefix and ending off a path and turns the digits between them into a number.
 */
#include "server/protocol/DesignPath.h"

std::optional<int64_t> DesignPath::parse(std::string_view path, std::string_view prefix, std::string_view ending) {
  // The length test keeps prefix and ending from overlapping, and keeps the substr offsets below
  // in range.
  if (path.size() < prefix.size() + ending.size() || path.substr(0, prefix.size()) != prefix ||
      path.substr(path.size() - ending.size()) != ending)
    return std::nullopt;
  std::string_view digits = path.substr(prefix.size(), path.size() - prefix.size() - ending.size());
  if (digits.empty() || digits.size() > 18 || digits[0] == '0') return std::nullopt;
  int64_t id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}
