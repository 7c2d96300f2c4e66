// Guards the server settings against: a check key that silently defaults, and a setting out of
// its range taken as given (a zero upload interval or a huge body limit by typing error, a
// rate limit that never refills), trusted proxies that are not a list of addresses, a public
// origin with a path, query, markup or another scheme (the web pages put it in every preview
// tag); the settings of several servers (replica, their count, drain time, who may read the
// metrics) ignored or taken out of range.
#include <gtest/gtest.h>

#include "server/base/ServerConfig.h"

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
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"gallery.example"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"ftp://gallery.example"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"https://gallery.example/tiara"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"https://gallery.example?x=1"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"https://a\"><b>.example"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"https://user@gallery.example"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":"https://"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":5}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"servers":0}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"drainSeconds":-1}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"metricsFrom":"127.0.0.1"}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"dbRead":1}})",
      R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"readYourWritesSeconds":-5}})",
  };
  for (const char* text : cases) EXPECT_FALSE(ServerConfig::parse(text)) << text;
}

TEST(ServerConfigTest, PublicOriginsThatAreOnlyAnOrigin) {
  for (const char* origin : {"https://gallery.example", "http://127.0.0.1:8765", "https://gallery.example/",
                             "http://[::1]:8080", "https://a-b.example.org:443"}) {
    auto c = ServerConfig::parse(std::string(R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{"publicOrigin":")") +
                                 origin + "\"}}");
    ASSERT_TRUE(c) << origin << ": " << c.error();
    EXPECT_EQ(c->publicOrigin, origin);
  }
}

TEST(ServerConfigTest, SettingsOfSeveralServersAreRead) {
  auto c = ServerConfig::parse(R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe","server":{
      "dbRead":"postgresql://replica/lumitrove","readYourWritesSeconds":9,"servers":4,"drainSeconds":3,
      "metricsFrom":["10.0.0.5"]}})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->dbRead, "postgresql://replica/lumitrove");
  EXPECT_EQ(c->readYourWritesSeconds, 9);
  EXPECT_EQ(c->servers, 4);
  EXPECT_EQ(c->drainSeconds, 3);
  EXPECT_EQ(c->metricsFrom, std::vector<std::string>{"10.0.0.5"});
  // Unset, the metrics are for this machine only and there is one server.
  auto d = ServerConfig::parse(R"({"checkKey":"Lt7q9ZkR2mWx4bNc8vPe"})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->metricsFrom, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_EQ(d->servers, 1);
  EXPECT_TRUE(d->dbRead.empty());
}

}  // namespace
