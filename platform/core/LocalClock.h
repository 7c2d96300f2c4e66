#pragma once
// The device's local wall clock as seconds since 1970-01-01 00:00:00 of the same reading (no
// time-zone conversion): it runs ahead of UTC Unix time by the zone's offset. Tests pin it.
#include <cstdint>
#include <optional>

class LocalClock {
 public:
  static int64_t nowLocalSeconds();
  // Seconds from 1970-01-01 00:00:00 to a calendar reading, truncated toward zero.
  static int64_t secondsOf(int year, int month, int day, int hour, int minute, int second, int millis = 0);
  static void pin(std::optional<int64_t> localSeconds);
};
