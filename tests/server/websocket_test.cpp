// WebSocket routes of the HTTP layer (HttpServer::routeWebSocket) over real sockets.
// Guards against: an upgrade that the access log and the metrics do not see (status 101); a
// plain GET on a WebSocket route, or a path the route does not serve, upgraded anyway; a
// message over 64 KiB taken; WebSocket connections that escape the per-address cap, or that
// keep their place in it after closing; a silent peer (pings unanswered) kept open for ever; a
// peer that does not read, holding an unbounded queue of frames; the route not told that a
// connection ended; frames sent to one peer from several threads (its own loop's and others')
// arriving in another order than they were sent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/http/HttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WsClient.h"

namespace {

// An echo route at /echo/ (anything under /echo/x/ is not served), counting the connections
// that ended; /flood/ sends a burst of frames as soon as it opens; /hub/ numbers every message
// from any of its peers and sends the number to all of them, as a room does its edits.
class Echo {
 public:
  explicit Echo(ServerConfig config) : config_(std::move(config)) {
    auto log = AccessLog::open(dir_.file("access.log"));
    EXPECT_TRUE(log) << log.error();
    log_ = std::move(log.value());
    http_ = std::make_unique<HttpServer>(config_, *log_);
    http_->routeWebSocket(
        "/echo/",
        [this](const HttpRequest& req, std::shared_ptr<WebSocketPeer> peer) -> std::optional<WebSocketEvents> {
          if (req.path.rfind("/echo/x/", 0) == 0) return std::nullopt;
          std::weak_ptr<WebSocketPeer> weak = peer;
          return WebSocketEvents{[weak](std::string text) {
                                   if (auto p = weak.lock()) p->send(std::make_shared<const std::string>(text));
                                 },
                                 [this] { ended(); }};
        });
    http_->routeWebSocket("/flood/", [this](const HttpRequest&, std::shared_ptr<WebSocketPeer> peer) {
      auto frame = std::make_shared<const std::string>(16384, 'f');
      for (int i = 0; i < 200; ++i) peer->send(frame);
      return std::optional<WebSocketEvents>(WebSocketEvents{[](std::string) {}, [this] { ended(); }});
    });
    http_->routeWebSocket("/hub/", [this](const HttpRequest&, std::shared_ptr<WebSocketPeer> peer) {
      std::lock_guard lock(mutex_);
      hub_.push_back(peer);
      return std::optional<WebSocketEvents>(WebSocketEvents{[this](std::string) {
                                                              std::lock_guard lock(mutex_);
                                                              auto frame = std::make_shared<const std::string>(
                                                                  "[" + std::to_string(++numbered_) + "]");
                                                              for (auto& weak : hub_)
                                                                if (auto p = weak.lock()) p->send(frame);
                                                            },
                                                            [this] { ended(); }});
    });
    http_->observe([this](const std::string& route, int status, int64_t) {
      std::lock_guard lock(mutex_);
      observed_.push_back(route + " " + std::to_string(status));
    });
    port_ = http_->bind("127.0.0.1:0").value();
    serving_ = std::thread([this] { http_->run(); });
  }
  ~Echo() { stop(); }
  void stop() {
    if (!http_) return;
    http_->stop();
    serving_.join();
    http_ = nullptr;
    log_ = nullptr;
  }
  int port() const { return port_; }
  // Until `n` connections have ended, for up to `seconds`.
  bool endedAtLeast(int n, int seconds = 10) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return ended_ >= n; });
  }
  // Until at most `n` connections are open, for up to ten seconds: a connection's place is
  // given back when its socket goes, a moment after its handler heard it end.
  bool openAtMost(int n) {
    for (int i = 0; i < 1000 && http_->openConnections() > n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return http_->openConnections() <= n;
  }
  std::vector<std::string> observed() {
    std::lock_guard lock(mutex_);
    return observed_;
  }
  std::string log() { return dir_.read("access.log"); }

 private:
  void ended() {
    std::lock_guard lock(mutex_);
    ++ended_;
    changed_.notify_all();
  }
  lumitest::TempDir dir_;
  ServerConfig config_;
  std::unique_ptr<AccessLog> log_;
  std::unique_ptr<HttpServer> http_;
  int port_ = 0;
  std::thread serving_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int ended_ = 0;
  std::vector<std::string> observed_;
  std::vector<std::weak_ptr<WebSocketPeer>> hub_;  // as a room holds its members
  int64_t numbered_ = 0;
};

ServerConfig small() {
  ServerConfig c;
  c.threads = 2;
  c.ioThreads = 2;
  return c;
}

TEST(WebSocketRoute, UpgradesOnlyWhatItServesAndLogsTheUpgrade) {
  Echo echo(small());
  {
    WsClient c(echo.port(), "/echo/a?x=1");
    ASSERT_EQ(c.error(), "");
    c.send(std::string(R"({"hello":1})"));
    auto back = c.next();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Json::parse(R"({"hello":1})"));
    // Just over 64 KiB closes the connection; just under is taken.
    c.send(std::string(HttpServer::kWebSocketMessageBytes - 8, ' ') + "[1]");
    EXPECT_TRUE(c.next());
    c.send(std::string(HttpServer::kWebSocketMessageBytes + 1, ' '));
    EXPECT_TRUE(c.closesWithin());
  }
  EXPECT_TRUE(echo.endedAtLeast(1));
  EXPECT_NE(WsClient(echo.port(), "/echo/x/a").error(), "");
  httplib::Client plain("127.0.0.1", echo.port());
  auto r = plain.Get("/echo/a");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  echo.stop();
  const auto seen = echo.observed();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "/echo/ 101"), 1) << testing::PrintToString(seen);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "/echo/ 404"), 1) << testing::PrintToString(seen);
  EXPECT_NE(echo.log().find("\"GET /echo/a?x=1 HTTP/1.1\" 101 "), std::string::npos) << echo.log();
}

TEST(WebSocketRoute, ConnectionsCountAgainstTheCapPerAddress) {
  ServerConfig config = small();
  config.maxConnectionsPerAddress = 2;
  Echo echo(config);
  auto a = std::make_unique<WsClient>(echo.port(), "/echo/a");
  WsClient b(echo.port(), "/echo/b");
  ASSERT_EQ(a->error(), "");
  ASSERT_EQ(b.error(), "");
  WsClient third(echo.port(), "/echo/c");
  EXPECT_NE(third.error(), "");  // closed at accept
  a->close();
  ASSERT_TRUE(echo.endedAtLeast(1));
  ASSERT_TRUE(echo.openAtMost(1));
  WsClient again(echo.port(), "/echo/c");
  EXPECT_EQ(again.error(), "");
}

TEST(WebSocketRoute, ASilentPeerAndOneThatDoesNotReadAreClosed) {
  ServerConfig config = small();
  config.webSocketIdleSeconds = 2;
  config.webSocketQueueBytes = 65536;
  Echo echo(config);
  // Connected, then silent: it reads nothing, so the server's pings go unanswered.
  WsClient silent(echo.port(), "/echo/a");
  ASSERT_EQ(silent.error(), "");
  // Sent more than its queue may hold before it could read any of it.
  WsClient flooded(echo.port(), "/flood/");
  ASSERT_EQ(flooded.error(), "");
  EXPECT_TRUE(echo.endedAtLeast(1, 2));  // the flooded one, well before the idle time
  EXPECT_TRUE(echo.endedAtLeast(2, 10));
}

TEST(WebSocketRoute, FramesFromEveryThreadArriveInTheOrderTheyWereSent) {
  ServerConfig config = small();
  config.ioThreads = 3;
  Echo echo(config);
  constexpr int kPeers = 6, kEach = 300;
  std::vector<std::unique_ptr<WsClient>> peers;
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<WsClient>(echo.port(), "/hub/"));
    ASSERT_EQ(peers.back()->error(), "");
  }
  // Every peer is in the hub before anyone sends, so each hears every number.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<std::string> faults(kPeers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kPeers; ++i)
    threads.emplace_back([&, i] {
      WsClient& c = *peers[size_t(i)];
      for (int k = 0; k < kEach; ++k) c.send(std::string("[0]"));
      int64_t last = 0;
      for (int k = 0; k < kPeers * kEach && faults[size_t(i)].empty(); ++k) {
        auto frame = c.next();
        if (!frame) faults[size_t(i)] = "frame " + std::to_string(k) + " never came";
        else if ((*frame)[0].get<int64_t>() != last + 1)
          faults[size_t(i)] = "got " + frame->dump() + " after " + std::to_string(last);
        else last = (*frame)[0].get<int64_t>();
      }
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(faults[size_t(i)], "") << "peer " << i;
  peers.clear();
  EXPECT_TRUE(echo.endedAtLeast(kPeers));
}

}  // namespace
