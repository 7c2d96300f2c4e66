#pragma once
// HTTP/1.1 on Boost.Beast and Asio. Connections wait for their bytes on a few I/O threads, so
// an idle or slow client holds no handler thread; a complete request is handed to a fixed pool
// of handler threads, and its reply is written back from the I/O side.
//
// Limits: a whole request (headers and body) must arrive within requestTimeoutSeconds, its
// header within maxHeaderBytes and its body within maxBodyBytes (checked against Content-Length
// before the body is read, and while a chunked body arrives); open connections are capped in
// all and per client address. Every refused or broken request (400, 404, 408, 413, 431, a bad
// chunk) is answered with "Connection: close" and its connection is closed, so no byte after
// it is ever taken as a request of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Result.h"
#include "server/base/ServerConfig.h"
#include "server/http/AccessLog.h"

struct HttpRequest {
  std::string method;
  std::string path;   // the target without its query
  std::string query;  // what follows the first '?' of the target, as sent; "" when none
  std::string body;
  std::string client;  // the peer address, or the X-Forwarded-For client of a trusted proxy
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of a header field (name case-insensitive), "" when absent.
  std::string header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string contentEncoding;  // e.g. "gzip" when the body is already compressed
  // Shared so that one encoded body can be sent to many clients without a copy.
  std::shared_ptr<const std::string> body;
  // Short per-reply bytes sent before and after the shared body, as one body with it.
  std::string before, after;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;  // close the connection after this reply

  static HttpReply text(int status, std::string body, std::string contentType = "application/json");
};

// One WebSocket connection (RFC 6455) as the route that took it sees it. send and close may be
// called from any thread; they never block.
class WebSocketPeer {
 public:
  virtual ~WebSocketPeer() = default;
  // Queues a text frame. One encoded frame may be shared by many peers. A peer that lets more
  // than ServerConfig::webSocketQueueBytes queue up unsent is closed at once.
  virtual void send(std::shared_ptr<const std::string> text) = 0;
  // Closes once the frames queued before it are sent; nothing sent after it goes out.
  virtual void close() = 0;
  // The client address, as HttpRequest::client names it.
  virtual const std::string& client() const = 0;
};

// What a WebSocket route is told of one connection, in order, on that connection's I/O
// thread: each arriving message, then, once, that the connection has ended (either side
// closed, it went silent, or it fell too far behind). Both must be quick.
struct WebSocketEvents {
  std::function<void(std::string text)> message;
  std::function<void()> closed;
};

class HttpServer {
 public:
  // Runs on a handler thread; may block (storage calls).
  using Handler = std::function<HttpReply(const HttpRequest&)>;
  // The reply to a refused request with this status (400, 404, 408, 413, 431), before any
  // handler ran; the default is an empty body.
  using ErrorReply = std::function<HttpReply(int status)>;
  // Told of every reply sent: the route's registered path ("-" when none matched), the status
  // and the time from the request's header to the reply written. Runs on an I/O thread.
  using Observer = std::function<void(const std::string& route, int status, int64_t micros)>;

  HttpServer(const ServerConfig& config, AccessLog& log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Register before run(). An exact path match wins; otherwise the longest prefix route
  // whose prefix the path starts with; otherwise 404.
  // Where a route's handler runs: on a handler thread (it may block), or at once on the I/O
  // thread that read the request, saving two thread hand-offs; only for a handler that is
  // quick and never waits on another process or the network.
  enum class Thread { kHandler, kIo };
  void route(const std::string& method, const std::string& path, Handler handler, Thread thread = Thread::kHandler);
  // A route that `quick` answers on the I/O thread when it can (it must itself be quick and
  // wait for nothing); the requests it returns nothing for go to `handler` on a handler thread.
  using Quick = std::function<std::optional<HttpReply>(const HttpRequest&)>;
  void route(const std::string& method, const std::string& path, Handler handler, Quick quick);
  void routePrefix(const std::string& method, const std::string& prefix, Handler handler,
                   Thread thread = Thread::kHandler);
  void routePrefix(const std::string& method, const std::string& prefix, Handler handler, Quick quick);
  // Answers a request later, from any thread; call it exactly once. (Dropped uncalled, it
  // answers 500.)
  using Respond = std::function<void(HttpReply)>;
  // Answers a request itself (true: it calls `respond`, at once or later from work of its own,
  // so the handler thread is free meanwhile), or leaves it to the handler (false). Runs on a
  // handler thread, before the handler.
  using Defer = std::function<bool(const HttpRequest&, Respond& respond)>;
  void routePrefix(const std::string& method, const std::string& prefix, Handler handler, Quick quick, Defer defer);
  // GET requests under `prefix` that ask for a WebSocket upgrade become WebSocket connections
  // on the same I/O threads (any other request there gets 400). `open` runs on the I/O thread
  // once the request is read, before the handshake, and returns the connection's events, or
  // nothing for a path it does not serve (404; `peer` is then never used). A
  // connection still counts against the caps of connections in all and per address; messages
  // over kWebSocketMessageBytes close it; a peer silent for webSocketIdleSeconds (pinged
  // halfway) is closed. The upgrade goes to the access log and the observer as a request
  // answered with 101.
  static constexpr size_t kWebSocketMessageBytes = size_t{64} * 1024;
  using WebSocketOpen =
      std::function<std::optional<WebSocketEvents>(const HttpRequest&, std::shared_ptr<WebSocketPeer> peer)>;
  void routeWebSocket(const std::string& prefix, WebSocketOpen open);
  void onError(ErrorReply reply);
  void observe(Observer observer);

  // Binds "host:port" (port 0 picks a free one) and returns the bound port.
  Result<int> bind(const std::string& listen);
  // Serves until stop(); returns once the requests being handled have been answered, or when
  // drainSeconds have passed since stop() with some still being handled (see inFlight()).
  void run();
  // Stops accepting and closes idle connections; safe from any thread, before, during or
  // after run().
  void stop();

  // Open connections now; for tests and benchmarks.
  int openConnections() const;
  // Requests handed to handler threads, or deferred, and not yet answered.
  int inFlight() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
