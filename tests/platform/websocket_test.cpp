// Guards against: frames sent while connecting that are lost or sent out of order; frames
// received out of order, merged or cut (a large one); a close by the server whose reason is
// lost, or frames before it dropped; a failed connection (refused, a malformed URL, a
// certificate from an unknown authority or for another host) that hangs in kConnecting or
// closes without saying why; wss:// that accepts any certificate; http(s):// not taken as
// ws(s)://; an owner that drops its socket and blocks, or leaves the frame loop thinking
// something is waiting; a headless frame loop that races past the network so a script's wait
// sees nothing arrive; an idle window (which draws no frames) that does not wake for a frame.
#include "platform/WebSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "platform/Engine.h"
#include "platform/core/WebSocketUrl.h"
#include "tests/e2e/WindowRun.h"
#include "tests/platform/WebSocketPeer.h"
#include "tests/platform/engine_test_support.h"
#include "tests/support/TempDir.h"

using lumitest::WebSocketPeer;
using State = WebSocket::State;

namespace {

// Takes frames until `count` have come, the socket closed, or ten seconds passed.
std::vector<std::string> take(WebSocket& ws, size_t count) {
  std::vector<std::string> got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    for (auto& f : ws.receive()) got.push_back(std::move(f));
    if (got.size() < count && ws.state() == State::kClosed) break;
    waitForWebSockets(50);
  }
  return got;
}

bool awaitState(WebSocket& ws, State want) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ws.state() != want && std::chrono::steady_clock::now() < end) waitForWebSockets(20);
  return ws.state() == want;
}

std::string url(const std::string& scheme, const std::string& host, int port, const std::string& path = "/") {
  return scheme + "://" + host + ":" + std::to_string(port) + path;
}

TEST(WebSocketUrl, TakesTheServersAddressesAndRefusesOthers) {
  struct Case {
    const char* url;
    bool ok, tls;
    const char* host;
    const char* port;
    const char* path;
    const char* header;
  };
  for (const Case c : {
           Case{"ws://example.org/room/K7QX2M/ws", true, false, "example.org", "80", "/room/K7QX2M/ws", "example.org"},
           Case{"https://example.org", true, true, "example.org", "443", "/", "example.org"},
           Case{"HTTP://127.0.0.1:8765/a?b=c#f", true, false, "127.0.0.1", "8765", "/a?b=c", "127.0.0.1:8765"},
           Case{"wss://[::1]:9/x", true, true, "::1", "9", "/x", "[::1]:9"},
           Case{"ftp://example.org/", false, false, "", "", "", ""},
           Case{"example.org", false, false, "", "", "", ""},
           Case{"ws:///path", false, false, "", "", "", ""},
           Case{"ws://host:99999/", false, false, "", "", "", ""},
           Case{"ws://user@host/", false, false, "", "", "", ""},
       }) {
    SCOPED_TRACE(c.url);
    auto u = parseWebSocketUrl(c.url);
    ASSERT_EQ(u.ok(), c.ok) << u.error();
    if (!c.ok) {
      EXPECT_FALSE(u.error().empty());
      continue;
    }
    EXPECT_EQ(u->tls, c.tls);
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->port, c.port);
    EXPECT_EQ(u->path, c.path);
    EXPECT_EQ(u->hostHeader(), c.header);
  }
}

TEST(WebSocket, SendsWhatWasQueuedWhileConnectingAndReceivesInOrder) {
  WebSocketPeer server;
  for (const char* scheme : {"ws", "http"}) {
    SCOPED_TRACE(scheme);
    auto ws = WebSocket::open(url(scheme, "127.0.0.1", server.port(), "/room/K7QX2M/ws?v=1"));
    EXPECT_EQ(ws->state(), State::kConnecting);
    EXPECT_EQ(ws->closeReason(), "");
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) sent.push_back("{\"n\":" + std::to_string(i) + "}");
    // Larger than any buffer on the way: it arrives whole, as one frame.
    std::string large(300000, 'x');
    for (size_t i = 0; i < large.size(); i += 997) large[i] = char('a' + i % 26);
    sent.push_back(large);
    sent.push_back("after the large one");
    for (const auto& s : sent) ws->send(s);
    EXPECT_EQ(take(*ws, sent.size()), sent);
    EXPECT_EQ(ws->state(), State::kOpen);
    EXPECT_EQ(ws->closeReason(), "");
  }
  server.await([&] { return server.targets.size() == 2; });
  EXPECT_EQ(server.targets, (std::vector<std::string>{"/room/K7QX2M/ws?v=1", "/room/K7QX2M/ws?v=1"}));
}

TEST(WebSocket, ACloseByTheServerKeepsItsReasonAndTheFramesBeforeIt) {
  WebSocketPeer server;
  auto ws = WebSocket::open(url("ws", "127.0.0.1", server.port()));
  ws->send("first");
  ws->send("close This room has ended.");
  EXPECT_EQ(take(*ws, 2), std::vector<std::string>{"first"});
  EXPECT_EQ(ws->state(), State::kClosed);
  EXPECT_EQ(ws->closeReason(), "This room has ended.");
  ws->send("into the void");  // dropped, and no harm done
  EXPECT_TRUE(ws->receive().empty());
  EXPECT_FALSE(waitForWebSockets(0)) << "the close was told; nothing is left to take";
}

TEST(WebSocket, AConnectionThatCannotBeMadeClosesWithWhy) {
  int unused = 0;
  {
    WebSocketPeer gone;
    unused = gone.port();
  }
  for (const std::string& u : {url("ws", "127.0.0.1", unused), std::string("ftp://127.0.0.1/"), std::string("ws://")}) {
    SCOPED_TRACE(u);
    auto ws = WebSocket::open(u);
    ws->send("lost");
    ASSERT_TRUE(awaitState(*ws, State::kClosed));
    EXPECT_NE(ws->closeReason(), "");
    EXPECT_TRUE(ws->receive().empty());
  }
  auto refused = WebSocket::open(url("ws", "127.0.0.1", unused));
  ASSERT_TRUE(awaitState(*refused, State::kClosed));
  EXPECT_NE(refused->closeReason().find("refused"), std::string::npos) << refused->closeReason();
}

TEST(WebSocket, AnOwnerThatLetsGoClosesWithoutWaiting) {
  WebSocketPeer server;
  // While connecting, and while open with frames no one took.
  WebSocket::open(url("ws", "127.0.0.1", server.port())).reset();
  auto ws = WebSocket::open(url("ws", "127.0.0.1", server.port()));
  ws->send("all one");
  ws->send("all two");
  ASSERT_TRUE(server.await([&] { return server.received.size() >= 2; }));
  ASSERT_TRUE(waitForWebSockets(5000));
  ws.reset();
  EXPECT_TRUE(server.await([&] { return server.closedByClient == 1; })) << "the server was told goodbye";
  EXPECT_FALSE(waitForWebSockets(0)) << "frames of a dropped socket still count as waiting";
  // A server that never answers the close: letting go must not wait for the answer.
  auto unheard = WebSocket::open(url("ws", "127.0.0.1", server.port()));
  unheard->send("mute");
  ASSERT_TRUE(server.await([&] { return server.received.size() >= 3; }));
  auto gone = std::async(std::launch::async, [&] { unheard.reset(); });
  EXPECT_EQ(gone.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the owner waited for the server";
}

// A test authority, a certificate it signed for localhost, and one signed by nobody.
class TlsFiles {
 public:
  TlsFiles() {
    const std::string d = dir_.path();
    const std::string cmd =
        "cd " + d +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=TestCA"
        " -keyout ca.key -out ca.pem"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost"
        " -keyout site.key -out site.csr"
        " && printf 'subjectAltName=DNS:localhost\\n' > ext.cnf"
        " && openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile ext.cnf"
        " -out site.pem"
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost -keyout self.key -out self.pem";
    ok_ = std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  boost::asio::ssl::context context(const std::string& cert, const std::string& key) const {
    boost::asio::ssl::context c(boost::asio::ssl::context::tls_server);
    c.use_certificate_chain_file(path(cert));
    c.use_private_key_file(path(key), boost::asio::ssl::context::pem);
    return c;
  }

 private:
  lumitest::TempDir dir_;
  bool ok_ = false;
};

TEST(WebSocket, WssTrustsOnlyTheAuthoritiesForTheHostItNamed) {
  TlsFiles files;
  ASSERT_TRUE(files.ok()) << "openssl could not make the test certificates";
  // The system's authorities, as OpenSSL reads them: here the test's own.
  setenv("SSL_CERT_FILE", files.path("ca.pem").c_str(), 1);
  auto signedCtx = files.context("site.pem", "site.key");
  auto selfCtx = files.context("self.pem", "self.key");
  WebSocketPeer trusted(&signedCtx), unknown(&selfCtx);
  struct Case {
    std::string url;
    bool opens;
  };
  for (const Case& c : {Case{url("wss", "localhost", trusted.port(), "/room/A/ws"), true},
                        Case{url("https", "localhost", trusted.port()), true},
                        Case{url("wss", "127.0.0.1", trusted.port()), false},  // not the name it was made for
                        Case{url("wss", "localhost", unknown.port()), false}}) {
    SCOPED_TRACE(c.url);
    auto ws = WebSocket::open(c.url);
    ws->send("over tls");
    if (c.opens) {
      EXPECT_EQ(take(*ws, 1), std::vector<std::string>{"over tls"}) << ws->closeReason();
    } else {
      ASSERT_TRUE(awaitState(*ws, State::kClosed));
      EXPECT_NE(ws->closeReason().find("certificate verify failed"), std::string::npos) << ws->closeReason();
    }
  }
}

class WebSocketLoopTest : public lumitest::EngineTest {};

// Headless frames take no real time of their own: a script's half-second wait must still let
// the network answer within it.
TEST_F(WebSocketLoopTest, HeadlessFramesGiveTheNetworkItsTime) {
  WebSocketPeer server;
  std::unique_ptr<WebSocket> ws;
  std::vector<std::string> got;
  start([&](Object& root) {
    root.addChild("reader").add<lumitest::Hook>().onUpdate = [&] {
      for (auto& f : ws->receive()) got.push_back(f);
    };
  });
  ws = WebSocket::open(url("ws", "127.0.0.1", server.port()));
  ws->send("hello");
  steps(30);
  EXPECT_EQ(got, std::vector<std::string>{"hello"});
  ws.reset();
}

// The window sleeps while nothing changes; a frame from the server must end the sleep and be
// read in the first frame drawn after it.
TEST(WebSocketWindow, AnIdleWindowWakesForAnArrivingFrame) {
  XvfbDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb is not installed";
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  lumitest::TempDir data;
  WebSocketPeer server;
  std::unique_ptr<WebSocket> ws;
  uint64_t seenAtFrame = 0;
  {
    EngineOptions opt;
    opt.headless = false;
    opt.sizeGiven = true;
    opt.width = 200;
    opt.height = 200;
    opt.dataDir = data.path();
    Engine engine(opt);
    engine.registerScene("main", [&](Object& root) {
      root.addChild("reader").add<lumitest::Hook>().onUpdate = [&] {
        if (ws && !ws->receive().empty()) seenAtFrame = engine.framesDrawn() + 1;  // this frame's number
      };
    });
    engine.loadScene("main");
    ws = WebSocket::open(url("ws", "127.0.0.1", server.port()));
    // Runs until the socket is open and the window has drawn nothing for a while, then has the
    // server send, then until the frame is read.
    uint64_t lastFrames = UINT64_MAX, framesAtSend = 0;
    int stillChecks = 0;
    bool sent = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    engine.runWindow([&] {
      if (seenAtFrame || std::chrono::steady_clock::now() > end) return true;
      if (sent) return false;
      stillChecks = engine.framesDrawn() == lastFrames ? stillChecks + 1 : 0;
      lastFrames = engine.framesDrawn();
      if (ws->state() == State::kOpen && stillChecks >= 20) {
        framesAtSend = engine.framesDrawn();
        sent = true;
        server.sendAll("wake up");
      }
      return false;
    });
    ASSERT_TRUE(sent) << "the window never went idle";
    ASSERT_GT(seenAtFrame, 0u) << "the idle window never read the frame";
    EXPECT_EQ(seenAtFrame, framesAtSend + 1) << "read " << seenAtFrame - framesAtSend << " frames after it came";
    ws.reset();
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
