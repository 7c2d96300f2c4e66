#include "server/http/HttpServer.h"

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "server/base/DecimalInteger.h"
#include "server/http/ClientAddress.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {
const char* reasonPhrase(int status) {
  switch (status) {
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

bool equalsNoCase(const std::string& a, beast::string_view b) { return beast::iequals(a, b); }

const std::shared_ptr<const std::string> kEmpty = std::make_shared<const std::string>();
}  // namespace

std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (equalsNoCase(name, k)) return v;
  return "";
}

HttpReply HttpReply::text(int status, std::string body, std::string contentType) {
  HttpReply r;
  r.status = status;
  r.contentType = std::move(contentType);
  r.body = std::make_shared<const std::string>(std::move(body));
  return r;
}

class Session;

struct HttpServer::Impl {
  struct Route {
    std::string method, path;
    bool prefix = false;
    Handler handler;
    bool onIoThread = false;
    HttpServer::Quick quick;         // set: on the I/O thread for the requests it accepts
    HttpServer::Defer defer;         // set: off the handler threads for the requests it takes
    HttpServer::WebSocketOpen open;  // set: a WebSocket route
  };

  Impl(const ServerConfig& c, AccessLog& l)
      : config(c),
        log(l),
        addresses(c.trustedProxies),
        pool(static_cast<size_t>(c.threads)),
        acceptor(asio::make_strand(io)) {}

  const Route* find(const std::string& method, const std::string& path) const {
    const Route* best = nullptr;
    for (const Route& r : routes) {
      if (r.method != method) continue;
      if (!r.prefix && r.path == path) return &r;
      if (r.prefix && path.rfind(r.path, 0) == 0 && (!best || best->path.size() < r.path.size())) best = &r;
    }
    return best;
  }

  void accept();
  void admit(tcp::socket socket);
  void release(Session* s, const std::string& key, bool counted);

  // Declared before the io_context: a session that io's destructor drops still counts
  // itself out under this mutex.
  std::mutex mutex;  // guards the counters and the session list
  int open = 0;
  std::unordered_map<std::string, int> perAddress;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  std::atomic<bool> stopping{false}, running{false};
  std::atomic<int> inFlight{0};
  // Ends run() when the drain after stop() takes longer than drainSeconds.
  std::thread drainWatch;
  std::mutex drainMutex;
  std::condition_variable drainDone;
  bool finished = false;  // run() has returned; guarded by drainMutex
  Observer observer;

  const ServerConfig& config;
  AccessLog& log;
  ClientAddress addresses;
  std::vector<Route> routes;
  ErrorReply errorReply;
  asio::io_context io;  // the acceptor, and connections while there is one I/O thread
  // With more I/O threads, one event loop each, run by that thread alone: connections are
  // dealt out to them, so threads never contend for one queue of events.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  size_t nextLoop = 0;  // on the acceptor's strand
  asio::thread_pool pool;
  tcp::acceptor acceptor;
  asio::steady_timer acceptPause{io};
};

// One connection. Every step runs on the connection's event loop; a step that waits holds a
// shared_ptr to the session, so the session lives exactly as long as something is pending.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket socket, std::string peer, std::string key, bool counted)
      : server_(server),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        peer_(std::move(peer)),
        key_(std::move(key)),
        counted_(counted) {}
  ~Session() { countOut(); }

  asio::any_io_executor executor() { return socket_.get_executor(); }

  // A first request must be complete within the request deadline from the accept.
  void start() {
    arm(server_.config.requestTimeoutSeconds, false);
    readHeader();
  }

  // Called on the connection's loop when the server stops: an idle or half-read connection closes now,
  // one whose request is being handled closes after its reply.
  void stopIfIdle() {
    if (auto ws = upgraded_.lock()) return ws->close();
    if (!busy_) close();
  }

 private:
  // The socket goes to a WebSocket connection, which holds this session (and so its place
  // under the connection caps) until it ends.
  void upgrade(http::request<http::string_body> message, const HttpRequest& req);
  void logUpgrade(int status) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    status_ = status;
    server_.log.request({client_, method_, target_, protocol_, status, 0, micros, referrer_, userAgent_});
    if (server_.observer) server_.observer(handler_->path, status, micros);
  }

  void awaitRequest() {
    if (server_.stopping) return close();
    if (buffer_.size() > 0) {  // the client sent its next request already
      arm(server_.config.requestTimeoutSeconds, false);
      return readHeader();
    }
    // An idle connection keeps no parser and no buffer space; it only waits to be readable.
    buffer_.shrink_to_fit();
    arm(server_.config.keepAliveSeconds, false);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
      if (ec || self->timedOut_) return self->close();
      self->arm(self->server_.config.requestTimeoutSeconds, false);
      self->readHeader();
    });
  }

  void readHeader() {
    method_ = "-";
    path_ = "-";
    client_ = peer_;
    headRequest_ = false;
    handler_ = nullptr;
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(server_.config.maxHeaderBytes));
    parser_->body_limit(static_cast<uint64_t>(server_.config.maxBodyBytes));
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(error_code ec) {
    if (ec) return fail(ec);
    start_ = std::chrono::steady_clock::now();
    const auto& h = parser_->get();
    method_ = std::string(h.method_string());
    std::string target(h.target());
    // A POST's query is left out: the scripts' signed fields travel in the body, but a client
    // may put its device id and check key in the query too, and the log holds neither. A
    // GET's query (a page number, a sort, a picture size) is logged.
    target_ = h.method() == http::verb::post ? target.substr(0, target.find('?')) : target;
    protocol_ = h.version() == 11 ? "HTTP/1.1" : h.version() == 10 ? "HTTP/1.0" : "HTTP/?";
    referrer_ = std::string(h[http::field::referer]);
    userAgent_ = std::string(h[http::field::user_agent]);
    const size_t mark = target.find('?');
    path_ = target.substr(0, mark);
    query_ = mark == std::string::npos ? std::string() : target.substr(mark + 1);
    // Several X-Forwarded-For fields make one list, in order: the proxy's own entry is last
    // whichever way it wrote it, and a field the client added cannot hide it.
    std::string forwardedFor;
    int hosts = 0;
    bool unknownCoding = false;
    for (const auto& f : h) {
      if (beast::iequals(f.name_string(), "X-Forwarded-For"))
        forwardedFor += (forwardedFor.empty() ? "" : ", ") + std::string(f.value());
      hosts += f.name() == http::field::host;
      // Only chunked is understood; a body in any other coding would be read as something else.
      unknownCoding =
          unknownCoding || (f.name() == http::field::transfer_encoding && !beast::iequals(f.value(), "chunked"));
    }
    auto client = server_.addresses.client(peer_, forwardedFor);
    if (!client) return refuse(400);
    client_ = std::move(*client);
    if (unknownCoding || (h.version() >= 11 && hosts != 1)) return refuse(400);
    // HEAD is answered by the GET route, with the same head and no body.
    headRequest_ = h.method() == http::verb::head;
    handler_ = server_.find(headRequest_ ? "GET" : method_, path_);
    if (!handler_) return refuse(404);
    if (handler_->open && (headRequest_ || !websocket::is_upgrade(h))) return refuse(400);
    if (beast::iequals(h[http::field::expect], "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return asio::async_write(socket_, asio::buffer(kContinue), [self = shared_from_this()](error_code ec, size_t) {
        if (ec) return self->close();
        self->readBody();
      });
    }
    readBody();
  }

  void readBody() {
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](error_code ec, size_t) {
      if (ec) return self->fail(ec);
      self->handle();
    });
  }

  void handle() {
    disarm();
    auto message = parser_->release();
    parser_.reset();
    keepAlive_ = message.keep_alive();
    HttpRequest req;
    req.method = method_;
    req.path = path_;
    req.query = query_;
    req.body = std::move(message.body());
    for (const auto& f : message) req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    req.client = client_;
    busy_ = true;
    if (handler_->open) return upgrade(std::move(message), req);
    if (handler_->onIoThread) {
      busy_ = false;
      return send(run(server_, handler_->handler, req));
    }
    if (handler_->quick)
      if (auto reply = quick(*handler_, req)) {
        busy_ = false;
        return send(std::move(*reply));
      }
    // The work guard keeps the I/O threads running until the reply has been queued to them.
    ++server_.inFlight;
    asio::post(server_.pool, [self = shared_from_this(), req = std::move(req), route = handler_,
                              work = asio::make_work_guard(executor())]() mutable {
      if (route->defer && self->deferred(*route, req)) return;
      HttpReply reply = run(self->server_, route->handler, req);
      --self->server_.inFlight;
      asio::post(self->executor(), [self, reply = std::move(reply)]() mutable {
        self->busy_ = false;
        self->send(std::move(reply));
      });
    });
  }

  // Offers the request to the route's own work; the reply comes back to this connection's
  // executor whichever thread sends it.
  bool deferred(const HttpServer::Impl::Route& route, const HttpRequest& req) {
    struct Pending {
      std::shared_ptr<Session> self;
      asio::executor_work_guard<asio::any_io_executor> work;
      std::atomic<bool> answered{false};
      // The session goes with the reply, and the loop is let go of: copies of `respond` may
      // outlive the answer on other threads (a picture's waiting list), even the loop itself,
      // and must no longer hold what the loop owns.
      void answer(HttpReply reply) {
        if (answered.exchange(true)) return;
        std::shared_ptr<Session> session = std::move(self);
        --session->server_.inFlight;
        asio::post(session->executor(), [session, reply = std::move(reply)]() mutable {
          session->busy_ = false;
          session->send(std::move(reply));
        });
        work.reset();
      }
      ~Pending() {
        HttpReply failed = HttpReply::text(500, "");
        failed.close = true;
        answer(std::move(failed));
      }
    };
    std::shared_ptr<Pending> pending(new Pending{shared_from_this(), asio::make_work_guard(executor())});
    HttpServer::Respond respond = [pending](HttpReply reply) { pending->answer(std::move(reply)); };
    try {
      if (route.defer(req, respond)) return true;
    } catch (const std::exception& e) {
      server_.log.note(std::string("deferring failed: ") + e.what());
    }
    pending->answered = true;  // declined: the handler threads answer
    return false;
  }

  // The route's answer on this thread, if it has one; one that throws leaves the request to a
  // handler thread, whose handler reports the failure.
  static std::optional<HttpReply> quick(const HttpServer::Impl::Route& route, const HttpRequest& req) {
    try {
      return route.quick(req);
    } catch (...) {
      return std::nullopt;
    }
  }

  static HttpReply run(HttpServer::Impl& server, const HttpServer::Handler& handler, const HttpRequest& req) {
    try {
      return handler(req);
    } catch (const std::exception& e) {
      return failed(server, std::string("handler failed: ") + e.what());
    } catch (...) {
      // Something that is no std::exception (a library's own type, a thrown value): the client
      // still gets its answer and the thread its next request.
      return failed(server, "handler failed: an exception of unknown type");
    }
  }

  static HttpReply failed(HttpServer::Impl& server, const std::string& why) {
    server.log.note(why);
    HttpReply reply = HttpReply::text(500, "");
    reply.close = true;
    return reply;
  }

  // A refused or broken request: answered, then the connection is closed, so nothing the
  // client sent after it is read as a request.
  void refuse(int status) {
    disarm();
    parser_.reset();
    HttpReply reply = server_.errorReply ? server_.errorReply(status) : HttpReply::text(status, "");
    reply.status = status;
    reply.close = true;
    if (start_ == std::chrono::steady_clock::time_point{}) start_ = std::chrono::steady_clock::now();
    send(std::move(reply));
  }

  void fail(error_code ec) {
    const bool sawBytes = buffer_.size() > 0 || (parser_ && parser_->got_some());
    if (timedOut_) return sawBytes ? refuse(408) : close();
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted || ec == asio::error::broken_pipe)
      return close();
    if (ec == http::error::body_limit) return refuse(413);
    if (ec == http::error::header_limit) return refuse(431);
    refuse(400);
  }

  void send(HttpReply reply) {
    ++served_;
    const bool close = reply.close || !keepAlive_ || server_.stopping || server_.config.keepAliveSeconds == 0 ||
                       served_ >= server_.config.keepAliveMaxRequests;
    body_ = reply.body ? reply.body : kEmpty;
    before_ = std::move(reply.before);
    after_ = std::move(reply.after);
    const size_t length = before_.size() + body_->size() + after_.size();
    head_ = "HTTP/1.1 " + std::to_string(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (length > 0 || reply.status == 200) head_ += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.contentEncoding.empty()) head_ += "Content-Encoding: " + reply.contentEncoding + "\r\n";
    for (const auto& [k, v] : reply.headers) head_.append(k).append(": ").append(v).append("\r\n");
    // A 304 has no body; a Content-Length there would have to be that of the 200 it stands for.
    if (reply.status != 304) head_ += "Content-Length: " + std::to_string(length) + "\r\n";
    head_ += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    status_ = reply.status;
    if (headRequest_) {
      before_.clear();
      after_.clear();
      body_ = kEmpty;
    }
    // The client may reconnect as soon as it has read a closing reply, before the write's
    // completion runs here: its slot is free from now on.
    if (close) countOut();
    arm(server_.config.writeTimeoutSeconds, true);
    const std::array<asio::const_buffer, 4> out = {asio::buffer(head_), asio::buffer(before_), asio::buffer(*body_),
                                                   asio::buffer(after_)};
    asio::async_write(
        socket_, out, [self = shared_from_this(), close, length = headRequest_ ? 0 : length](error_code ec, size_t) {
          self->disarm();
          const auto micros =
              std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - self->start_)
                  .count();
          self->server_.log.request({self->client_, self->method_, self->target_, self->protocol_, self->status_,
                                     length, micros, self->referrer_, self->userAgent_});
          if (self->server_.observer)
            self->server_.observer(self->handler_ ? self->handler_->path : "-", self->status_, micros);
          self->body_.reset();
          self->start_ = {};
          if (ec) return self->close();
          if (close) return self->status_ >= 400 ? self->lingerClose() : self->close();
          self->awaitRequest();
        });
  }

  // While reading, the deadline cancels the read (and a request begun gets its 408); while
  // writing, it drops the connection. Arming only moves the deadline: the one timer is set
  // again only for a nearer deadline, and when it fires before a later one it waits on, so a
  // keep-alive connection's requests cost no timer operations of their own.
  void arm(int seconds, bool writing) {
    timedOut_ = false;
    writing_ = writing;
    deadline_ = Clock::now() + std::chrono::seconds(seconds);
    if (!timerSet_ || deadline_ < timerAt_) setTimer();
  }
  void disarm() { deadline_ = Clock::time_point::max(); }
  void setTimer() {
    timerSet_ = true;
    timerAt_ = deadline_;
    timer_.expires_at(timerAt_);
    timer_.async_wait([self = shared_from_this(), gen = ++generation_](error_code ec) {
      if (gen != self->generation_) return;  // set again for a nearer deadline, or closed
      self->timerSet_ = false;
      if (ec || self->deadline_ == Clock::time_point::max()) return;
      if (Clock::now() < self->deadline_) return self->setTimer();
      self->timedOut_ = true;
      error_code ignored;
      if (self->writing_) self->socket_.close(ignored);
      else self->socket_.cancel(ignored);
    });
  }
  // Lets go of the timer's hold on the session at once.
  void stopTimer() {
    disarm();
    ++generation_;
    timerSet_ = false;
    timer_.cancel();
  }

  // After refusing a request the client may still be sending its body. Closing with unread
  // bytes would reset the connection and could destroy the reply before the client reads it,
  // so stop sending, then read and drop what comes for a moment before closing.
  void lingerClose() {
    error_code ignored;
    countOut();
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    arm(2, true);
    drain();
  }
  void drain() {
    if (buffer_.size() > 0) buffer_.consume(buffer_.size());
    socket_.async_read_some(buffer_.prepare(16384), [self = shared_from_this()](error_code ec, size_t n) {
      if (ec || (self->drained_ += n) > (4u << 20)) return self->close();
      self->buffer_.commit(n);
      self->drain();
    });
  }

  // Counted out before the client can see the close: a client at its cap that reconnects at
  // once must find its slot free, not wait for the last pending handler to let go.
  void close() {
    stopTimer();
    error_code ignored;
    countOut();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }
  void countOut() {
    if (countedOut_) return;
    countedOut_ = true;
    server_.release(this, key_, counted_);
  }

  HttpServer::Impl& server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::string peer_, key_;
  bool counted_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  const HttpServer::Impl::Route* handler_ = nullptr;
  std::string method_ = "-", path_ = "-", query_, head_;
  // What the access log says of the request: the client as resolved, the target as sent.
  std::string client_, target_, protocol_, referrer_, userAgent_;
  bool headRequest_ = false;
  std::weak_ptr<WebSocketPeer> upgraded_;
  std::shared_ptr<const std::string> body_;
  std::string before_, after_;
  std::chrono::steady_clock::time_point start_{};
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline_ = Clock::time_point::max(), timerAt_{};
  uint64_t generation_ = 0;  // of the timer's wait; an older wait's completion is ignored
  size_t drained_ = 0;
  int served_ = 0, status_ = 0;
  bool timedOut_ = false, keepAlive_ = true, busy_ = false, countedOut_ = false, writing_ = false, timerSet_ = false;
};

// One WebSocket connection, on the event loop of the socket it took over. One write at a time
// goes out from the queue; a close waits for the queue to empty.
class WsConnection : public WebSocketPeer, public std::enable_shared_from_this<WsConnection> {
 public:
  WsConnection(HttpServer::Impl& server, tcp::socket socket, std::shared_ptr<Session> holder, std::string client)
      : server_(server),
        ws_(std::move(socket)),
        posts_(asio::make_strand(ws_.get_executor())),
        holder_(std::move(holder)),
        client_(std::move(client)) {}

  void start(http::request<http::string_body> request, WebSocketEvents events, std::function<void(int)> logged) {
    request_ = std::move(request);
    events_ = std::move(events);
    ws_.read_message_max(HttpServer::kWebSocketMessageBytes);
    ws_.text(true);
    websocket::stream_base::timeout t;
    t.handshake_timeout = std::chrono::seconds(server_.config.requestTimeoutSeconds);
    t.idle_timeout = std::chrono::seconds(server_.config.webSocketIdleSeconds);
    t.keep_alive_pings = true;
    ws_.set_option(t);
    ws_.async_accept(request_, [self = shared_from_this(), logged = std::move(logged)](error_code ec) {
      logged(ec ? 400 : 101);
      self->request_ = {};
      if (ec) return self->finish();
      self->open_ = true;
      self->read();
      self->flush();
    });
  }

  // Frames come from the threads of other connections' loops as well as this one's. A loop
  // runs what its own thread posted after what other threads posted meanwhile, so the posts
  // go through a strand, which keeps them in the order they were made (the room's order).
  void send(std::shared_ptr<const std::string> text) override {
    asio::post(posts_, [self = shared_from_this(), text = std::move(text)]() mutable { self->queue(std::move(text)); });
  }
  void close() override {
    asio::post(posts_, [self = shared_from_this()] {
      self->closing_ = true;
      self->flush();
    });
  }
  const std::string& client() const override { return client_; }
  // The socket back, before start(), for a request refused after all.
  tcp::socket release() {
    holder_.reset();
    return std::move(ws_.next_layer());
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](error_code ec, size_t) {
      if (ec) return self->finish();
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (!self->closing_ && self->events_.message) self->events_.message(std::move(text));
      self->read();
    });
  }

  void queue(std::shared_ptr<const std::string> text) {
    if (closing_ || ended_) return;
    queued_ += text->size();
    queue_.push_back(std::move(text));
    if (int64_t(queued_) > server_.config.webSocketQueueBytes) return abort();
    flush();
  }

  void flush() {
    if (!open_ || writing_ || ended_) return;
    if (queue_.empty()) {
      if (!closing_ || closeSent_) return;
      closeSent_ = writing_ = true;
      // The peer's answering close ends the read, and so the connection.
      return ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](error_code ec) {
        self->writing_ = false;
        if (ec) self->abort();
      });
    }
    writing_ = true;
    // The frame is held by the write: finish() may empty the queue meanwhile.
    std::shared_ptr<const std::string> frame = queue_.front();
    ws_.async_write(asio::buffer(*frame), [self = shared_from_this(), frame](error_code ec, size_t) {
      self->writing_ = false;
      if (self->ended_) return;
      self->queued_ -= frame->size();
      self->queue_.pop_front();
      if (ec) return self->abort();
      self->flush();
    });
  }

  // Drops the connection; the pending read fails and ends it.
  void abort() {
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  void finish() {
    if (ended_) return;
    ended_ = true;
    abort();
    queue_.clear();
    queued_ = 0;
    WebSocketEvents events = std::move(events_);
    events_ = {};
    if (events.closed) events.closed();
    holder_.reset();  // out of the connection caps now
  }

  HttpServer::Impl& server_;
  websocket::stream<tcp::socket> ws_;
  asio::strand<asio::any_io_executor> posts_;  // on the socket's loop, whose one thread runs it
  std::shared_ptr<Session> holder_;
  std::string client_;
  http::request<http::string_body> request_;
  WebSocketEvents events_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  size_t queued_ = 0;
  bool open_ = false, writing_ = false, closing_ = false, closeSent_ = false, ended_ = false;
};

void Session::upgrade(http::request<http::string_body> message, const HttpRequest& req) {
  stopTimer();
  auto ws = std::make_shared<WsConnection>(server_, std::move(socket_), shared_from_this(), req.client);
  upgraded_ = ws;
  std::optional<WebSocketEvents> events = handler_->open(req, ws);
  if (!events) {
    socket_ = ws->release();
    upgraded_.reset();
    return refuse(404);
  }
  ws->start(std::move(message), std::move(*events),
            [self = shared_from_this()](int status) { self->logUpgrade(status); });
}

void HttpServer::Impl::accept() {
  // Each event loop is run by exactly one thread, so a connection's steps never overlap without
  // a strand: the loop itself orders them. (A WebSocket connection, which other threads post
  // many frames to, keeps a strand for their order.)
  auto loop = loops.empty() ? io.get_executor() : loops[nextLoop++ % loops.size()]->get_executor();
  acceptor.async_accept(loop, [this](error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (!ec) {
      admit(std::move(socket));
      return accept();
    }
    // Out of descriptors or a transient failure: try again shortly instead of spinning.
    acceptPause.expires_after(std::chrono::milliseconds(20));
    acceptPause.async_wait([this](error_code) { asio::post(acceptor.get_executor(), [this] { accept(); }); });
  });
}

void HttpServer::Impl::admit(tcp::socket socket) {
  error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  if (ec) return;
  std::string peer = ClientAddress::normalise(endpoint.address().to_string());
  std::string key = ClientAddress::limitKey(peer);
  const bool counted = !addresses.trusted(peer);
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex);
    if (open >= config.maxConnections || (counted && perAddress[key] >= config.maxConnectionsPerAddress)) {
      if (counted && perAddress[key] == 0) perAddress.erase(key);
      socket.close(ec);
      return;
    }
    ++open;
    if (counted) ++perAddress[key];
    socket.set_option(tcp::no_delay(true), ec);
    session = std::make_shared<Session>(*this, std::move(socket), peer, key, counted);
    sessions.emplace(session.get(), session);
  }
  asio::dispatch(session->executor(), [session] { session->start(); });
}

void HttpServer::Impl::release(Session* s, const std::string& key, bool counted) {
  std::lock_guard lock(mutex);
  sessions.erase(s);
  --open;
  if (counted && --perAddress[key] <= 0) perAddress.erase(key);
}

HttpServer::HttpServer(const ServerConfig& config, AccessLog& log) : impl_(std::make_unique<Impl>(config, log)) {}

HttpServer::~HttpServer() {
  stop();
  {
    std::lock_guard lock(impl_->drainMutex);
    impl_->finished = true;
  }
  impl_->drainDone.notify_all();
  if (impl_->drainWatch.joinable()) impl_->drainWatch.join();
  impl_->pool.join();
}

// Sessions hold pointers into the route table, so it must be complete before run().
void HttpServer::route(const std::string& method, const std::string& path, Handler handler, Thread thread) {
  assert(!impl_->running && "HttpServer::route: register every route before run()");
  impl_->routes.push_back({method, path, false, std::move(handler), thread == Thread::kIo});
}
void HttpServer::route(const std::string& method, const std::string& path, Handler handler, Quick quick) {
  assert(!impl_->running && "HttpServer::route: register every route before run()");
  impl_->routes.push_back({method, path, false, std::move(handler), false, std::move(quick)});
}
void HttpServer::routePrefix(const std::string& method, const std::string& prefix, Handler handler, Thread thread) {
  assert(!impl_->running && "HttpServer::routePrefix: register every route before run()");
  impl_->routes.push_back({method, prefix, true, std::move(handler), thread == Thread::kIo});
}
void HttpServer::routePrefix(const std::string& method, const std::string& prefix, Handler handler, Quick quick) {
  assert(!impl_->running && "HttpServer::routePrefix: register every route before run()");
  impl_->routes.push_back({method, prefix, true, std::move(handler), false, std::move(quick)});
}
void HttpServer::routePrefix(const std::string& method, const std::string& prefix, Handler handler, Quick quick,
                             Defer defer) {
  assert(!impl_->running && "HttpServer::routePrefix: register every route before run()");
  impl_->routes.push_back({method, prefix, true, std::move(handler), false, std::move(quick), std::move(defer)});
}
void HttpServer::routeWebSocket(const std::string& prefix, WebSocketOpen open) {
  assert(!impl_->running && "HttpServer::routeWebSocket: register every route before run()");
  impl_->routes.push_back({"GET", prefix, true, nullptr, false, {}, {}, std::move(open)});
}
void HttpServer::onError(ErrorReply reply) { impl_->errorReply = std::move(reply); }
void HttpServer::observe(Observer observer) {
  assert(!impl_->running && "HttpServer::observe: set the observer before run()");
  impl_->observer = std::move(observer);
}

Result<int> HttpServer::bind(const std::string& listen) {
  auto colon = listen.rfind(':');
  int port = -1;
  if (colon != std::string::npos) {
    int64_t p = 0;
    if (parseDecimalInteger(listen.substr(colon + 1), p) && p >= 0 && p <= 65535) port = static_cast<int>(p);
  }
  if (port < 0) return Error{"--listen must be ADDRESS:PORT, not \"" + listen + "\""};
  std::string host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  error_code ec;
  tcp::resolver resolver(impl_->io);
  auto found =
      resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) return Error{"cannot listen on " + listen + ": " + ec.message()};
  tcp::endpoint endpoint = found.begin()->endpoint();
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error_code ignored;
    a.close(ignored);
    return Error{"cannot listen on " + listen + ": " + ec.message()};
  }
  return static_cast<int>(a.local_endpoint().port());
}

void HttpServer::run() {
  if (impl_->stopping || !impl_->acceptor.is_open()) return;
  impl_->running = true;
  asio::post(impl_->acceptor.get_executor(), [this] { impl_->accept(); });
  std::vector<std::thread> extra;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> idle;
  if (impl_->config.ioThreads > 1)
    for (int i = 0; i < impl_->config.ioThreads; ++i) {
      auto& loop = *impl_->loops.emplace_back(std::make_unique<asio::io_context>(1));
      // Kept running while it has no connection, until the acceptor's loop ends.
      idle.push_back(asio::make_work_guard(loop));
      extra.emplace_back([&loop] { loop.run(); });
    }
  impl_->io.run();
  // The acceptor is closed: each loop ends once its connections have.
  idle.clear();
  for (auto& t : extra) t.join();
  {
    std::lock_guard lock(impl_->drainMutex);
    impl_->finished = true;
  }
  impl_->drainDone.notify_all();
}

void HttpServer::stop() {
  if (impl_->stopping.exchange(true)) return;
  // Requests being handled get drainSeconds to be answered; then run() returns without them.
  impl_->drainWatch = std::thread([impl = impl_.get()] {
    std::unique_lock lock(impl->drainMutex);
    if (impl->drainDone.wait_for(lock, std::chrono::seconds(impl->config.drainSeconds),
                                 [impl] { return impl->finished; }))
      return;
    impl->log.note("stopping: " + std::to_string(impl->inFlight.load()) + " requests still handled after " +
                   std::to_string(impl->config.drainSeconds) + " s; no longer waiting for them");
    impl->io.stop();
    for (auto& loop : impl->loops) loop->stop();
  });
  asio::post(impl_->acceptor.get_executor(), [this] {
    error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->acceptPause.cancel();
    std::vector<std::shared_ptr<Session>> live;
    {
      std::lock_guard lock(impl_->mutex);
      for (auto& [raw, weak] : impl_->sessions)
        if (auto s = weak.lock()) live.push_back(std::move(s));
    }
    for (auto& s : live) asio::post(s->executor(), [s] { s->stopIfIdle(); });
  });
}

int HttpServer::inFlight() const { return impl_->inFlight.load(); }

int HttpServer::openConnections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->open;
}
