#pragma once
// A small blocking WebSocket client over Boost.Beast for the server's tests: connects to a
// loopback port (WsClient) or to nginx over TLS without checking its certificate (WssClient),
// sends text frames and reads them one at a time with a deadline. It answers the server's pings
// while it reads.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/core/Json.h"

template <bool kTls>
class BasicWsClient {
  using Tcp = boost::asio::ip::tcp::socket;
  using Next = std::conditional_t<kTls, boost::beast::ssl_stream<Tcp>, Tcp>;

 public:
  // Connects and upgrades `target` ("/room/K7QX2M/ws"); check error() afterwards.
  BasicWsClient(int port, const std::string& target, const std::string& host = "127.0.0.1") : ws_(makeStream()) {
    namespace asio = boost::asio;
    boost::system::error_code ec;
    asio::ip::tcp::resolver resolver(io_);
    auto found = resolver.resolve(host, std::to_string(port), ec);
    if (!ec) asio::connect(boost::beast::get_lowest_layer(ws_), found, ec);
    if constexpr (kTls)
      if (!ec) ws_.next_layer().handshake(asio::ssl::stream_base::client, ec);
    if (!ec) ws_.handshake(host + ":" + std::to_string(port), target, ec);
    if (ec) error_ = ec.message();
  }
  const std::string& error() const { return error_; }

  void send(const std::string& text) {
    boost::system::error_code ec;
    ws_.write(boost::asio::buffer(text), ec);
    if (ec) closed_ = true;
  }
  void send(const Json& frame) { send(frame.dump()); }

  // The next frame within `seconds`, or nothing: the connection closed (closed() says so) or
  // nothing came in time.
  std::optional<Json> next(double seconds = 5) {
    if (closed_) return std::nullopt;
    std::optional<std::string> got;
    bool done = false;
    ws_.async_read(buffer_, [&](boost::system::error_code ec, size_t) {
      done = true;
      if (ec) {
        closed_ = true;
        return;
      }
      got = boost::beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
    });
    io_.restart();
    io_.run_for(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
    if (!done) {  // a read given up leaves the stream unusable: count it as closed
      boost::system::error_code ignored;
      boost::beast::get_lowest_layer(ws_).close(ignored);
      io_.restart();
      io_.run();
      closed_ = timedOut_ = true;
      return std::nullopt;
    }
    if (!got) return std::nullopt;
    return Json::parse(*got, nullptr, false);
  }
  // Frames until one whose "t" is `type`; the others are dropped.
  std::optional<Json> until(const std::string& type, double seconds = 5) {
    while (auto f = next(seconds))
      if (f->value("t", "") == type) return f;
    return std::nullopt;
  }
  // Reads on until the server closes; true when it does within `seconds` of the last frame.
  bool closesWithin(double seconds = 5) {
    while (next(seconds)) {
    }
    return closed_ && !timedOut_;
  }
  bool closed() const { return closed_; }
  void close() {
    boost::system::error_code ignored;
    boost::beast::get_lowest_layer(ws_).close(ignored);
    closed_ = true;
  }

 private:
  boost::beast::websocket::stream<Next> makeStream() {
    if constexpr (kTls) return boost::beast::websocket::stream<Next>(io_, tls_);
    else return boost::beast::websocket::stream<Next>(io_);
  }

  boost::asio::io_context io_;
  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
  boost::beast::websocket::stream<Next> ws_;
  boost::beast::flat_buffer buffer_;
  std::string error_;
  bool closed_ = false, timedOut_ = false;
};

using WsClient = BasicWsClient<false>;
using WssClient = BasicWsClient<true>;
