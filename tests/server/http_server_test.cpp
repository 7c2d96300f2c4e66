// Guards the HTTP layer, over real sockets on both storage backends, against:
// - request smuggling: bytes after a refused or broken request (a chunked body over the limit,
//   a bad chunk, an oversized header, a malformed request line, a time-out) read and run as a
//   request of their own, or a refused request answered without "Connection: close";
// - a refused request changing the database;
// - slow or idle clients that stall everybody else by holding the handler threads;
// - a request that may take for ever: no whole-request deadline;
// - one address opening connections without bound, or a trusted proxy capped as one client;
// - keep-alive, pipelining or "Expect: 100-continue" broken by the above (the control cases);
// - many clients at once, reading and writing: a request failed, a listing that misses an
//   upload already answered, a download counted twice or lost;
// - a handler that throws something other than a std::exception taking its thread down
//   unanswered, or any throw answered without a 500 and a line in the log.
// - a transfer coding other than chunked, or an HTTP/1.1 request without one Host, answered
//   instead of refused (a front proxy may read such a body differently: smuggling);
// - an X-Forwarded-For from a trusted proxy that is not a bare address guessed at (the proxy
//   became the client, with the metrics and one rate bucket for everybody);
// - HEAD answered 404, or with a body, or with other headers than its GET;
// - an access log line without the client as resolved, the query or the user agent.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/http/HttpServer.h"
#include "tests/server/RawConnection.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

namespace {

class HttpServerTest : public testing::TestWithParam<Backend> {
 protected:
  void start(ServerConfig config) {
    server = std::make_unique<ServerHarness>(GetParam(), std::move(config));
    ASSERT_TRUE(server->ok()) << server->error();
  }
  void SetUp() override { start(ServerHarness::defaultConfig()); }

  std::string registration() const {
    return RawConnection::post("/tiara/app_init.php", ServerHarness::registrationBody(""));
  }
  std::unique_ptr<ServerHarness> server;
};

std::string chunkedHead(const std::string& path) {
  return "POST " + path +
         " HTTP/1.1\r\nHost: test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Transfer-Encoding: chunked\r\n\r\n";
}
std::string hex(size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

TEST_P(HttpServerTest, NothingAfterARefusedRequestIsRun) {
  const size_t limit = static_cast<size_t>(server->config().maxBodyBytes);
  const std::string up = "/tiara/app_updataTiaraData.php";
  struct Case {
    const char* name;
    std::string request;  // the registration follows it on the same connection
    int status;
  };
  std::string manyChunks = chunkedHead(up);
  for (size_t sent = 0; sent <= limit; sent += 4096) manyChunks += hex(4096) + "\r\n" + std::string(4096, 'a') + "\r\n";
  const Case cases[] = {
      {"one chunk over the limit", chunkedHead(up) + hex(limit + 1) + "\r\n", 413},
      {"chunks adding up over the limit", manyChunks, 413},
      {"Content-Length over the limit",
       "POST " + up + " HTTP/1.1\r\nHost: test\r\nContent-Length: " + std::to_string(limit + 1) + "\r\n\r\n", 413},
      {"chunk size that is not hexadecimal", chunkedHead(up) + "zz\r\n", 400},
      {"header over the limit",
       "POST " + up + " HTTP/1.1\r\nHost: test\r\nX-Pad: " +
           std::string(static_cast<size_t>(server->config().maxHeaderBytes), 'p') + "\r\nContent-Length: 0\r\n\r\n",
       431},
      {"malformed request line", "GARBAGE\r\n\r\n", 400},
      {"Content-Length twice, different",
       "POST " + up + " HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nContent-Length: 0\r\n\r\n", 400},
      {"unknown script", RawConnection::post("/tiara/app_nothing.php", "uuid="), 404},
  };
  const std::string before = server->snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection conn(server->port());
    ASSERT_TRUE(conn.connected());
    conn.send(c.request + registration());  // the server may close before taking it all
    const std::string reply = conn.readToClose();
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << reply.substr(0, 200);
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply.substr(0, 200);
    EXPECT_EQ(reply.find("retstatus"), std::string::npos) << "the registration behind it was run";
    EXPECT_TRUE(conn.closed());
    EXPECT_EQ(server->snapshot(), before);
  }
}

TEST_P(HttpServerTest, PipelinedRequestsOnAGoodConnectionAreAllAnswered) {
  RawConnection conn(server->port());
  ASSERT_TRUE(conn.connected());
  const int64_t before = server->devices();
  ASSERT_TRUE(conn.send(registration() + registration()));
  const std::string replies = conn.readReplies(2);
  EXPECT_EQ(replies.rfind("HTTP/1.1 200", 0), 0u) << replies;
  EXPECT_NE(replies.find("HTTP/1.1 200", 10), std::string::npos) << replies;
  EXPECT_EQ(server->devices(), before + 2);
  EXPECT_FALSE(conn.closed());
}

TEST_P(HttpServerTest, AClientThatWaitsFor100ContinueGetsIt) {
  RawConnection conn(server->port());
  ASSERT_TRUE(conn.connected());
  const std::string body = ServerHarness::registrationBody("");
  ASSERT_TRUE(
      conn.send("POST /tiara/app_init.php HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n"));
  EXPECT_EQ(conn.readReplies(1).rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u);
  ASSERT_TRUE(conn.send(body));
  const std::string reply = conn.readReplies(1);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("\"retstatus\":1"), std::string::npos) << reply;
}

TEST_P(HttpServerTest, ARequestMustArriveWithinItsDeadline) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.requestTimeoutSeconds = 1;
  start(config);
  const int64_t before = server->devices();
  // Begun and trickled: answered 408 and closed, however steadily the bytes come.
  RawConnection slow(server->port());
  ASSERT_TRUE(slow.connected());
  const std::string request = registration();
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (size_t i = 0; i < request.size() && !done; ++i) {
      if (!slow.send(std::string_view(&request[i], 1))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string reply = slow.readToClose();
  done = true;
  trickle.join();
  EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 408") << reply;
  EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(slow.closed());
  // Never begun: closed without a word.
  RawConnection idle(server->port());
  ASSERT_TRUE(idle.connected());
  EXPECT_EQ(idle.readToClose(), "");
  EXPECT_TRUE(idle.closed());
  EXPECT_EQ(server->devices(), before);
}

TEST_P(HttpServerTest, TricklingConnectionsDoNotStallOthers) {
  // 300 clients on ten addresses, 30 each (under the per-address cap), each trickling a
  // request one byte at a time; the harness has only four handler threads.
  constexpr int kSlow = 300;
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i % 10);
    slow.push_back(std::make_unique<RawConnection>(server->port(), from.c_str()));
    ASSERT_TRUE(slow.back()->connected()) << i;
    ASSERT_TRUE(slow.back()->send("POST /tiara/app_getDataListTiara.php HTTP/1.1\r\nHost: t\r\n"));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : slow) c->send("X");
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const std::string a = server->newDevice();
  auto r =
      server->signedPost("app_getDataListTiara.php", a, {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.json.dump();
  EXPECT_GE(server->gallery().http().openConnections(), kSlow) << "the trickling connections were held open";
  done = true;
  trickle.join();
}

TEST_P(HttpServerTest, OneAddressCannotHoldMoreThanItsConnections) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.maxConnectionsPerAddress = 3;
  start(config);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.7"));
  // Accepts are handled in order: once this one is answered, the three above are counted.
  RawConnection other(server->port(), "127.0.0.8");
  ASSERT_TRUE(other.send(registration()));
  EXPECT_EQ(other.readReplies(1).rfind("HTTP/1.1 200", 0), 0u);

  RawConnection extra(server->port(), "127.0.0.7");
  extra.send(registration());
  EXPECT_EQ(extra.readToClose().find("retstatus"), std::string::npos);
  EXPECT_TRUE(extra.closed());

  held.pop_back();  // one closes; the address may connect again
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    RawConnection again(server->port(), "127.0.0.7", 2);
    again.send(registration());
    served = again.readReplies(1).rfind("HTTP/1.1 200", 0) == 0;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(served);
}

TEST_P(HttpServerTest, ATrustedProxyIsNotCappedAsOneAddress) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.maxConnectionsPerAddress = 1;
  config.trustedProxies = {"127.0.0.9"};
  start(config);
  RawConnection first(server->port(), "127.0.0.9"), second(server->port(), "127.0.0.9");
  for (RawConnection* c : {&first, &second}) {
    ASSERT_TRUE(c->send(registration()));
    EXPECT_EQ(c->readReplies(1).rfind("HTTP/1.1 200", 0), 0u);
  }
}

TEST_P(HttpServerTest, SixtyFourClientsReadAndWriteAtOnce) {
  ServerConfig config = ServerHarness::defaultConfig();
  constexpr int kClients = 64, kRounds = 3;
  config.maxConnectionsPerAddress = 4 * kClients;
  config.registerBurst = config.addressBurst = config.deviceBurst = 1000000;
  start(config);
  // Every listing exact to the writes before it (no lag for others' writes), so that a stale one
  // is a fault of the threads, not the cache's stated bound.
  server->service().setListingLag(0);
  // Each client registers, uploads a design, then lists the gallery in several orders and
  // downloads every design it has not downloaded yet. A listing that began after an upload
  // was answered must count that upload.
  std::atomic<int64_t> uploaded{0}, downloads{0}, failed{0}, stale{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      const std::string uuid = server->newDevice();
      if (uuid.empty()) return void(failed.fetch_add(1));
      auto up = server->signedPost("app_updataTiaraData.php", uuid, server->designFields(2, i));
      if (up.json.value("errorstatus", -1) != 0) return void(failed.fetch_add(1));
      uploaded.fetch_add(1);
      std::set<int64_t> fetched;
      for (int round = 0; round < kRounds; ++round) {
        const int64_t before = uploaded.load();
        auto page = server->signedPost(
            "app_getDataListTiara.php", uuid,
            {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", std::to_string(1 + (i + round) % 4)}});
        if (page.json.value("errorstatus", -1) != 0) {
          failed.fetch_add(1);
          continue;
        }
        if (page.json.value("ttlCnt", int64_t(0)) < before) stale.fetch_add(1);
        for (int j = 0; j < page.json.value("getCnt", 0); ++j) {
          const int64_t infoNo = page.json["infoNo" + std::to_string(j)];
          if (!fetched.insert(infoNo).second) continue;
          auto dl = server->signedPost("app_updataDLItemTiara.php", uuid, {{"infoNo", std::to_string(infoNo)}});
          (dl.json.value("errorstatus", -1) == 0 ? downloads : failed).fetch_add(1);
        }
      }
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(stale.load(), 0) << "a listing missed an upload answered before it began";
  auto counts = server->store().counts();
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->designs, kClients);
  EXPECT_EQ(counts->downloads, downloads.load()) << "each device's first download of a design counts once";
  EXPECT_GT(downloads.load(), 0);
}

// What comes back on a connection that the server closes after one reply.
std::string exchange(int port, const std::string& request) {
  RawConnection c(port);
  EXPECT_TRUE(c.connected());
  c.send(request);
  return c.readToClose();
}
int statusOf(const std::string& reply) { return reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0; }

TEST_P(HttpServerTest, AmbiguousFramingAndMalformedForwardingAreRefused) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.trustedProxies = {"127.0.0.1"};
  start(config);
  const std::string body = "a=1";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const std::string post = "POST /tiara/app_init.php HTTP/1.1\r\nHost: t\r\nConnection: close\r\n";
  const std::string get = "GET /healthz HTTP/1.1\r\nHost: t\r\nConnection: close\r\n";
  const Case cases[] = {
      {"xchunked", post + "Transfer-Encoding: xchunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", 400},
      {"identity", post + "Transfer-Encoding: identity\r\nContent-Length: 3\r\n\r\n" + body, 400},
      {"gzip then chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", 400},
      {"no Host", "GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
      {"two Hosts", get + "Host: u\r\n\r\n", 400},
      {"forwarded ip:port", get + "X-Forwarded-For: 203.0.113.5:4711\r\n\r\n", 400},
      {"forwarded unknown", get + "X-Forwarded-For: unknown\r\n\r\n", 400},
      {"forwarded [v6]", get + "X-Forwarded-For: [2001:db8::1]\r\n\r\n", 400},
      // The control cases.
      {"chunked", post + "Transfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", 200},
      {"HTTP/1.0 without Host", "GET /healthz HTTP/1.0\r\n\r\n", 200},
      {"forwarded address", get + "X-Forwarded-For: 203.0.113.5\r\n\r\n", 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string reply = exchange(server->port(), k.request);
    EXPECT_EQ(statusOf(reply), k.status) << reply;
    if (k.status == 400) {
      EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos) << reply;
    }
  }
}

TEST_P(HttpServerTest, HeadAnswersEveryGetRouteWithItsHeadAndNoBody) {
  auto first = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(2));
  ASSERT_EQ(first.json.value("errorstatus", -1), 0) << first.json.dump();
  for (const char* path : {"/healthz", "/readyz", "/metrics", "/gallery", "/d/1", "/d/999999"}) {
    SCOPED_TRACE(path);
    const std::string tail = std::string(" ") + path + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
    const std::string got = exchange(server->port(), "GET" + tail), head = exchange(server->port(), "HEAD" + tail);
    const size_t gotEnd = got.find("\r\n\r\n"), headEnd = head.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << head;
    EXPECT_EQ(head.size(), headEnd + 4) << "a HEAD reply has no body";
    EXPECT_EQ(statusOf(head), statusOf(got));
    auto field = [](const std::string& reply, const char* name) {
      auto at = reply.find(std::string("\r\n") + name + ": ");
      return at == std::string::npos ? std::string("-") : reply.substr(at, reply.find("\r\n", at + 2) - at);
    };
    for (const char* name : {"Content-Type", "Content-Length", "ETag", "Cache-Control"})
      if (std::string(path) != "/metrics" || std::string(name) != "Content-Length") {  // the counts move
        EXPECT_EQ(field(head, name), field(got.substr(0, gotEnd), name)) << name;
      }
  }
}

TEST_P(HttpServerTest, AccessLogLinesNameTheResolvedClientQueryAndAgent) {
  lumitest::TempDir dir;
  ServerConfig config = ServerHarness::defaultConfig();
  config.trustedProxies = {"127.0.0.1"};
  config.accessLog = dir.file("access.log");
  start(config);
  exchange(server->port(),
           "GET /gallery?sort=new&page=1 HTTP/1.1\r\nHost: t\r\nConnection: close\r\nX-Forwarded-For: 198.51.100.4, "
           "203.0.113.9\r\nUser-Agent: probe/2\r\nReferer: https://r.example/\r\n\r\n");
  server = nullptr;  // written whole when the log closes
  const std::string log = dir.read("access.log");
  EXPECT_NE(log.find("203.0.113.9 - - ["), std::string::npos) << log;
  EXPECT_NE(log.find("] \"GET /gallery?sort=new&page=1 HTTP/1.1\" 200 "), std::string::npos) << log;
  EXPECT_NE(log.find(" \"https://r.example/\" \"probe/2\" "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Backends, HttpServerTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

TEST(HttpServerHandlers, WhateverAHandlerThrowsIsAnswered500AndLogged) {
  lumitest::TempDir dir;
  auto log = AccessLog::open(dir.file("access.log"));
  ASSERT_TRUE(log) << log.error();
  ServerConfig config;
  config.threads = 2;
  HttpServer http(config, *log.value());
  struct NotAnException {};
  http.route("GET", "/std", [](const HttpRequest&) -> HttpReply { throw std::runtime_error("the disk is gone"); });
  http.route("GET", "/int", [](const HttpRequest&) -> HttpReply { throw 7; });
  http.route(
      "GET", "/io", [](const HttpRequest&) -> HttpReply { throw NotAnException{}; }, HttpServer::Thread::kIo);
  http.route("GET", "/ok", [](const HttpRequest&) { return HttpReply::text(200, "{}"); });
  auto port = http.bind("127.0.0.1:0");
  ASSERT_TRUE(port) << port.error();
  std::thread serving([&] { http.run(); });
  httplib::Client client("127.0.0.1", port.value());
  for (const char* path : {"/std", "/int", "/io", "/int", "/io"}) {
    auto r = client.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 500) << path;
  }
  // The threads that ran them are still there for the next request.
  for (int i = 0; i < 4; ++i) {
    auto r = client.Get("/ok");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }
  http.stop();
  serving.join();
  const std::string lines = dir.read("access.log");
  EXPECT_NE(lines.find("handler failed: the disk is gone"), std::string::npos) << lines;
  EXPECT_NE(lines.find("handler failed: an exception of unknown type"), std::string::npos) << lines;
}

}  // namespace
