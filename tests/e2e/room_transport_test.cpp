// Guards against: the app's WebSocket client failing to reach a room on the real server, either
// straight (the desktop with an http:// server) or over TLS through nginx running the shipped
// configuration, with the certificate checked as a real one would be; the room's path lost on
// the way (nginx routes by the code in it).
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>

#include "AppRunner.h"
#include "platform/WebSocket.h"
#include "platform/core/Json.h"
#include "tests/server/NginxFront.h"
#include "tests/support/ServerProcess.h"

namespace {
const char* kDesign =
    "{\"base\":{\"id\":10000,\"ct\":1,\"c1\":[1,1,1,1],\"c2\":[1,1,1,1],\"c3\":[1,1,1,1]},"
    "\"back\":{\"colour\":[1,1,1,1],\"pattern\":[1,1,1,1],\"patternID\":0},"
    "\"jewels\":[{\"id\":1,\"part\":100000,\"ct\":1,\"s\":1,\"x\":10,\"y\":0,\"r\":0,\"c1\":[1,0,0,1],"
    "\"c2\":[1,1,1,1]}]}";

// The first frame of type `t`, skipping others, within ten seconds; null when none came.
Json frameOfType(WebSocket& ws, const std::string& t) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end && ws.state() != WebSocket::State::kClosed) {
    for (const std::string& f : ws.receive()) {
      Json j = Json::parse(f, nullptr, false);
      if (j.is_object() && j.value("t", "") == t) return j;
    }
    waitForWebSockets(50);
  }
  return nullptr;
}
}  // namespace

TEST(RoomTransport, TheAppsClientJoinsARoomStraightAndThroughNginxOverTls) {
  AppRunner app("room-transport");
  ServerProcess server(app.workDir());
  ASSERT_TRUE(server.accepting()) << "lumitrove-server did not start: " << server.log();
  NginxFront nginx(server.port());
  ASSERT_EQ(nginx.error(), "");
  setenv("SSL_CERT_FILE", nginx.certificate().c_str(), 1);

  httplib::Client http("127.0.0.1", server.port());
  auto reg =
      http.Post("/tiara/app_init.php", "uuid=&osInfo=test&sendtime=0&OS=20", "application/x-www-form-urlencoded");
  ASSERT_TRUE(reg) << "no answer to the registration";
  const std::string uuid = Json::parse(reg->body).value("uuid", "");
  ASSERT_FALSE(uuid.empty()) << reg->body;
  auto made = http.Post("/room/new", httplib::Params{{"uuid", uuid}, {"design", kDesign}});
  ASSERT_TRUE(made) << "no answer to /room/new";
  const std::string code = Json::parse(made->body).value("code", "");
  ASSERT_EQ(code.size(), 6u) << made->body;

  const std::string path = "/room/" + code + "/ws";
  int member = 0;
  for (const std::string& url : {server.origin() + path, "https://localhost:" + std::to_string(nginx.port()) + path}) {
    SCOPED_TRACE(url);
    auto ws = WebSocket::open(url);
    ws->send("{\"t\":\"join\",\"client\":\"" + std::string(31, '0') + std::to_string(++member) + "\",\"seq\":0}");
    const Json welcome = frameOfType(*ws, "welcome");
    ASSERT_TRUE(welcome.is_object()) << ws->closeReason() << "\n" << server.log();
    EXPECT_EQ(welcome.value("you", 0), member);
    EXPECT_EQ(welcome["design"]["jewels"].size(), 1u);
  }
}
