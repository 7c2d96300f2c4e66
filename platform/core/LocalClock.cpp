/*
 * Turns calendar readings into seconds by arithmetic alone, so a reading gives the same number in
 * whatever zone the device is. nowLocalSeconds() returns the pinned value if one is set; otherwise
 * it breaks the system time into local fields and passes them to secondsOf().
 */
#include "platform/core/LocalClock.h"

#include <ctime>

namespace {
std::optional<int64_t>& pinned() {
  static std::optional<int64_t> p;
  return p;
}
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468
  // = 0.
  return era * 146097 + int64_t(doe) - 719468;
}
}  // namespace

void LocalClock::pin(std::optional<int64_t> localSeconds) { pinned() = localSeconds; }

int64_t LocalClock::secondsOf(int year, int month, int day, int hour, int minute, int second, int millis) {
  const int64_t whole = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + int64_t(hour) * 3600 +
                        int64_t(minute) * 60 + second;
  // Truncation toward zero of whole + millis/1000: only matters before 1970.
  return (whole < 0 && millis > 0) ? whole + 1 : whole;
}

int64_t LocalClock::nowLocalSeconds() {
  if (pinned()) return *pinned();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return secondsOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}
