#pragma once
// An application/x-www-form-urlencoded request body. Only the body counts: query parameters
// (the app's "?t=" suffix) never reach a handler. A name given twice makes the whole body
// ambiguous, so every lookup of it fails.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "server/base/Outcome.h"

class FormBody {
 public:
  static FormBody parse(std::string_view body);

  // The decoded text of a field given exactly once.
  const std::string* text(const std::string& name) const;
  // A decimal integer field (optional '-', digits only) within [lo, hi].
  Outcome<int64_t> integer(const std::string& name, int64_t lo, int64_t hi) const;

  // Strict decimal parse; false on anything but an optional '-' and 1 to 19 digits.
  static bool parseInteger(std::string_view text, int64_t& out);

 private:
  std::map<std::string, std::string> fields_;
  std::map<std::string, int> counts_;
};
