/*
 * Thin forwards to the platform layer. Clock readings are narrowed to 32-bit seconds, and the
 * string form is built from that same narrowed number, so text and integer agree for one reading.
 */
#include "common/util/util.h"

#include "platform/Engine.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Md5.h"

int32_t util::GetUnixTime(int year, int month, int day, int hour, int minute, int second, int millis) {
  return int32_t(LocalClock::secondsOf(year, month, day, hour, minute, second, millis));
}

int32_t util::GetUnixTimeNOW() { return int32_t(LocalClock::nowLocalSeconds()); }

std::string util::GetUnixTimeString() { return std::to_string(int64_t(GetUnixTimeNOW())); }

std::string util::calcMd5(const std::string& srcStr) { return md5Hex(srcStr); }

void util::OpenLink(const std::string& url) { Engine::current().urls().open(url); }
