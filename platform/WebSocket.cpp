#include "platform/WebSocket.h"

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "platform/core/WebSocketUrl.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {
// A frame past this closes the connection (the room's frames are at most 64 KiB; a welcome
// with a full design is well within).
constexpr size_t kMaxFrame = 1 << 20;
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// A connection that hears nothing for this long, pings included, is taken as dropped (a phone
// in a tunnel); a ping goes out at half of it.
constexpr auto kIdleTimeout = std::chrono::seconds(20);
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);

// The process's network thread, its TLS settings and what the frame loop needs to know of
// every socket. One mutex guards every socket's side that the owner reads.
class Network {
 public:
  Network() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
  // At the process's end: connections still out are dropped with the handlers that hold them.
  ~Network() {
    work_.reset();
    io_.stop();
    thread_.join();
  }
  asio::io_context& io() { return io_; }
  // Made at the first wss://, so SSL_CERT_FILE and SSL_CERT_DIR are read then.
  asio::ssl::context& tls() {
    std::call_once(tlsMade_, [this] {
      tls_.emplace(asio::ssl::context::tls_client);
      tls_->set_verify_mode(asio::ssl::verify_peer);
      boost::system::error_code ec;
      tls_->set_default_verify_paths(ec);
    });
    return *tls_;
  }

  std::mutex m;
  std::condition_variable arrived;
  size_t unread = 0;  // frames and closes arrived that no owner has taken yet
  int live = 0;       // sockets connecting or open

  // Called with `m` released after something arrived or a socket opened.
  void woken();

 private:
  std::once_flag tlsMade_;
  std::optional<asio::ssl::context> tls_;  // outlives the streams the handlers hold
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

// The loop's wake, kept apart so that a window that never opens a socket starts no thread.
std::mutex g_wakeMutex;
std::function<void()> g_wake;
std::atomic<bool> g_networkStarted{false};

Network& network() {
  static Network n;
  g_networkStarted = true;
  return n;
}

void Network::woken() {
  arrived.notify_all();
  std::function<void()> w;
  {
    std::lock_guard lock(g_wakeMutex);
    w = g_wake;
  }
  if (w) w();
}

// A connection, on the network thread. What the owner sees (`inbox`, `state`, `reason`) is
// guarded by Network::m; the rest is the network thread's alone.
class Link : public std::enable_shared_from_this<Link> {
 public:
  virtual ~Link() = default;
  virtual void start() = 0;
  virtual void queue(std::string text) = 0;
  virtual void shutdown() = 0;

  // Owner's side, under Network::m.
  std::vector<std::string> inbox;
  WebSocket::State state = WebSocket::State::kConnecting;
  std::string reason;
  bool closeUnread = false;  // a close from the peer or the network that state() has not told
  bool owned = true;

 protected:
  void deliver(std::string text) {
    Network& net = network();
    {
      std::lock_guard lock(net.m);
      if (state == WebSocket::State::kClosed || !owned) return;
      inbox.push_back(std::move(text));
      ++net.unread;
    }
    net.woken();
  }
  void opened() {
    {
      std::lock_guard lock(network().m);
      if (state == WebSocket::State::kConnecting) state = WebSocket::State::kOpen;
    }
    network().woken();
  }
  void finished(std::string why) {
    Network& net = network();
    {
      std::lock_guard lock(net.m);
      if (state == WebSocket::State::kClosed) return;
      state = WebSocket::State::kClosed;
      reason = std::move(why);
      --net.live;
      if (owned) {
        closeUnread = true;
        ++net.unread;
      }
    }
    net.woken();
  }
};

std::string closedByPeer(const websocket::close_reason& r) {
  if (!r.reason.empty()) return std::string(r.reason.c_str());
  return "closed by the server (code " + std::to_string(r.code) + ")";
}

template <bool kTls>
class Session final : public Link {
  using Ws = std::conditional_t<kTls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                websocket::stream<beast::tcp_stream>>;

 public:
  explicit Session(WebSocketUrl url) : url_(std::move(url)), resolver_(network().io()), ws_(makeStream()) {}

  void start() override {
    resolver_.async_resolve(url_.host, url_.port, [self = shared(), this](beast::error_code ec, auto results) {
      if (ec) return fail(ec);
      if (closing_) return fail({});
      beast::get_lowest_layer(ws_).expires_after(kConnectTimeout);
      beast::get_lowest_layer(ws_).async_connect(results, [self, this](beast::error_code ec, auto) {
        if (ec) return fail(ec);
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (kTls) {
          auto& tls = ws_.next_layer();
          if (!SSL_set_tlsext_host_name(tls.native_handle(), url_.host.c_str()))
            return fail(beast::error_code(int(::ERR_get_error()), asio::error::get_ssl_category()));
          tls.set_verify_callback(asio::ssl::host_name_verification(url_.host));
          tls.async_handshake(asio::ssl::stream_base::client, [self, this](beast::error_code ec) {
            if (ec) return fail(ec);
            upgrade();
          });
        } else {
          upgrade();
        }
      });
    });
  }

  void queue(std::string text) override {
    outbox_.push_back(std::move(text));
    if (open_) writeNext();
  }

  // The owner closed or dropped the socket: a clean close when open, else the connection goes.
  void shutdown() override {
    closing_ = true;
    if (!open_) {
      resolver_.cancel();
      beast::error_code ignored;
      if (beast::get_lowest_layer(ws_).socket().is_open()) beast::get_lowest_layer(ws_).socket().cancel(ignored);
      return;
    }
    if (!writing_) closeNow();
  }

 private:
  Ws makeStream() {
    if constexpr (kTls) return Ws(network().io(), network().tls());
    else return Ws(network().io());
  }
  std::shared_ptr<Session> shared() { return std::static_pointer_cast<Session>(shared_from_this()); }

  void upgrade() {
    if (closing_) return fail({});
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout t{};
    t.handshake_timeout = kHandshakeTimeout;
    t.idle_timeout = kIdleTimeout;
    t.keep_alive_pings = true;
    ws_.set_option(t);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "Lumitrove"); }));
    ws_.read_message_max(kMaxFrame);
    ws_.text(true);
    ws_.async_handshake(url_.hostHeader(), url_.path, [self = shared(), this](beast::error_code ec) {
      if (ec) return fail(ec);
      open_ = true;
      opened();
      if (closing_) return closeNow();
      read();
      writeNext();
    });
  }

  void read() {
    ws_.async_read(in_, [self = shared(), this](beast::error_code ec, size_t) {
      if (ec == websocket::error::closed) return finished(closedByPeer(ws_.reason()));
      if (ec) return fail(ec);
      deliver(beast::buffers_to_string(in_.data()));
      in_.consume(in_.size());
      read();
    });
  }

  void writeNext() {
    if (writing_ || closed_) return;
    if (outbox_.empty()) {
      if (closing_) closeNow();
      return;
    }
    writing_ = true;
    ws_.async_write(asio::buffer(outbox_.front()), [self = shared(), this](beast::error_code ec, size_t) {
      writing_ = false;
      outbox_.pop_front();
      if (ec) return fail(ec);
      writeNext();
    });
  }

  // The close handshake; the read that is out ends with `closed` when the server answers,
  // or with the stream's time-out.
  void closeNow() {
    if (closed_) return;
    closed_ = true;
    outbox_.clear();
    ws_.async_close(websocket::close_code::normal, [self = shared()](beast::error_code) {});
  }

  void fail(beast::error_code ec) {
    finished(ec ? ec.message() : "closed");
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  WebSocketUrl url_;
  tcp::resolver resolver_;
  Ws ws_;
  beast::flat_buffer in_;
  std::deque<std::string> outbox_;
  bool open_ = false, writing_ = false, closing_ = false, closed_ = false;
};

// A URL that cannot be opened: closed from the start, with why.
class Refused final : public Link {
 public:
  void start() override {}
  void queue(std::string) override {}
  void shutdown() override {}
};

class DesktopSocket final : public WebSocket {
 public:
  explicit DesktopSocket(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  ~DesktopSocket() override {
    // Only a failing lock or allocation can throw here, and a destructor must not pass it on.
    try {
      close();
      Network& net = network();
      std::lock_guard lock(net.m);
      net.unread -= link_->inbox.size() + (link_->closeUnread ? 1 : 0);
      link_->inbox.clear();
      link_->closeUnread = false;
      link_->owned = false;
    } catch (const std::exception&) {
    }
  }

  void send(std::string text) override {
    {
      std::lock_guard lock(network().m);
      if (link_->state == State::kClosed) return;
    }
    asio::post(network().io(), [link = link_, text = std::move(text)]() mutable { link->queue(std::move(text)); });
  }

  std::vector<std::string> receive() override {
    Network& net = network();
    std::lock_guard lock(net.m);
    std::vector<std::string> out;
    out.swap(link_->inbox);
    net.unread -= out.size();
    return out;
  }

  State state() const override {
    Network& net = network();
    std::lock_guard lock(net.m);
    if (link_->closeUnread) {
      link_->closeUnread = false;
      --net.unread;
    }
    return link_->state;
  }

  std::string closeReason() const override {
    std::lock_guard lock(network().m);
    return link_->reason;
  }

  void close() override {
    Network& net = network();
    {
      std::lock_guard lock(net.m);
      if (link_->state == State::kClosed) return;
      link_->state = State::kClosed;
      link_->reason = "closed";
      --net.live;
    }
    asio::post(net.io(), [link = link_] { link->shutdown(); });
  }

 private:
  std::shared_ptr<Link> link_;
};
}  // namespace

WebSocket::~WebSocket() = default;

std::unique_ptr<WebSocket> WebSocket::open(const std::string& url) {
  Network& net = network();
  auto parsed = parseWebSocketUrl(url);
  std::shared_ptr<Link> link;
  if (!parsed) {
    link = std::make_shared<Refused>();
    link->state = State::kClosed;
    link->reason = parsed.error();
    return std::make_unique<DesktopSocket>(std::move(link));
  }
  if (parsed->tls) link = std::make_shared<Session<true>>(std::move(parsed.value()));
  else link = std::make_shared<Session<false>>(std::move(parsed.value()));
  {
    std::lock_guard lock(net.m);
    ++net.live;
  }
  asio::post(net.io(), [link] { link->start(); });
  return std::make_unique<DesktopSocket>(std::move(link));
}

void setWebSocketWake(std::function<void()> wake) {
  std::lock_guard lock(g_wakeMutex);
  g_wake = std::move(wake);
}

bool waitForWebSockets(int ms) {
  if (!g_networkStarted) return false;
  Network& net = network();
  std::unique_lock lock(net.m);
  if (net.unread > 0) return true;
  if (net.live == 0) return false;
  net.arrived.wait_for(lock, std::chrono::milliseconds(ms), [&] { return net.unread > 0 || net.live == 0; });
  return net.unread > 0;
}
