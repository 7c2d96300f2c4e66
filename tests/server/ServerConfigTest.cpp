// Guards the server settings against: a check key that silently defaults, and a setting out of
// its range taken as given (a zero upload interval or a huge body limit by typing error, a
// rate limit that never refills), trusted proxies that are not a list of addresses.
#include <gtest/gtest.h>

#include "server/ServerConfig.h"

namespace {

TEST(ServerConfigTest, ShippedSettingsLoad) {
  auto c = ServerConfig::load(ServerConfig::defaultPath().value());
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->checkKey.size(), 20u);
  EXPECT_EQ(c->uploadIntervalSeconds, 3598);
}

TEST(ServerConfigTest, BadSettingsAreErrors) {
  const char* cases[] = {
      R"({})",
      R"({"checkKey":"short"})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"maxBodyBytes":1}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"reportThreshold":"5"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"listen":8765}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"trustedProxies":"127.0.0.1"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"trustedProxies":[1]}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"registerPerHour":0}})",
  };
  for (const char* text : cases) EXPECT_FALSE(ServerConfig::parse(text)) << text;
}

}  // namespace
