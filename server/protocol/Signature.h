#pragma once
// The check key of the protocol: md5Hex(time text + device id + check key), lower-case hex, no
// separators. Requests and replies are signed alike.
#include <string>
#include <string_view>

class Signature {
 public:
  static std::string of(std::string_view timeText, std::string_view deviceId, std::string_view checkKey);
  // Exact, case-sensitive comparison in time independent of where the texts differ.
  static bool matches(std::string_view given, std::string_view expected);
};
