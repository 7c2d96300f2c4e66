// Guards against: a clock that rounds instead of truncating or converts time zones; MD5 over
// anything but the UTF-8 bytes, or in upper case; an animation relay that keeps a replaced
// callback or calls an empty one.
#include "common/util/util.h"

#include <gtest/gtest.h>

#include "common/util/util_anmnCallBack.h"
#include "platform/Engine.h"
#include "platform/core/LocalClock.h"

TEST(Util, ClockCountsLocalCalendarSecondsAndTruncates) {
  EXPECT_EQ(util::GetUnixTime(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(util::GetUnixTime(1970, 1, 1, 0, 0, 1, 999), 1);
  EXPECT_EQ(util::GetUnixTime(2020, 1, 1, 0, 0, 0), 1577836800);
  LocalClock::pin(util::GetUnixTime(2020, 1, 1, 0, 0, 0));
  EXPECT_EQ(util::GetUnixTimeString(), "1577836800");
  LocalClock::pin(-5);
  EXPECT_EQ(util::GetUnixTimeString(), "-5");
  LocalClock::pin(std::nullopt);
}

TEST(Util, NowIsTheLocalWallClockWithoutZoneConversion) {
  // The same wall-clock reading gives the same count in any zone: the zone's offset is added.
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  const int64_t tokyo = util::GetUnixTimeNOW() - std::time(nullptr);
  setenv("TZ", "UTC", 1);
  tzset();
  const int64_t utc = util::GetUnixTimeNOW() - std::time(nullptr);
  unsetenv("TZ");
  tzset();
  EXPECT_NEAR(double(tokyo), 32400, 2);
  EXPECT_NEAR(double(utc), 0, 2);
}

TEST(Util, Md5IsLowerCaseHexOfTheUtf8Bytes) {
  EXPECT_EQ(util::calcMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(util::calcMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(util::calcMd5("ティアラ"), "5d1da3ada1644e0bac181280c86ff572");
}

TEST(Util, AnimationRelay) {
  Engine engine(EngineOptions{.headless = true, .dataDir = "/tmp/lumi-util-test"});
  util_anmnCallBack* relay = nullptr;
  engine.registerScene("t", [&](Object& root) {
    Object& o = root.addChild("anim");
    relay = &o.add<util_anmnCallBack>();
    o.setActive(false);
  });
  engine.loadScene("t");
  relay->anmnEvent();  // nothing stored: nothing happens
  int first = 0, second = 0, other = 0;
  relay->startAnmn([&] { ++first; });
  EXPECT_TRUE(relay->object().activeSelf());
  relay->startAnmn([&] { ++second; });
  relay->anmnEvent();
  relay->anmnEvent2();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  relay->startAnmn2([&] { ++first; }, [&] { ++other; });
  relay->anmnEvent2();
  EXPECT_EQ(other, 1);
}
