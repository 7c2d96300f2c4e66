#pragma once
// The app's shared helpers: its clock in Unix seconds (read off the local wall clock, with
// no time-zone conversion, so it runs ahead of UTC by the zone's offset), MD5 as lower-case
// hex, opening links, and the debug-log entry point.
#include <cstdint>
#include <string>

class util {
 public:
  // Seconds from 1970-01-01 00:00:00 to a calendar reading, truncated toward zero.
  static int32_t GetUnixTime(int year, int month, int day, int hour, int minute, int second, int millis = 0);
  static int32_t GetUnixTimeNOW();
  static std::string GetUnixTimeString();
  static std::string calcMd5(const std::string& srcStr);
  static void OpenLink(const std::string& url);
  // Discards its argument: the shipped app writes no debug lines.
  static void showAppXLog(const std::string& str) {}
};
