#pragma once
// A small blocking WebSocket client over Boost.Beast for the server's tests: connects to a
// loopback port, sends text frames and reads them one at a time with a deadline. It answers the
// server's pings while it reads.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class WsClient {
 public:
  // Connects and upgrades `target` ("/room/K7QX2M/ws"); check error() afterwards.
  WsClient(int port, const std::string& target, const std::string& host = "127.0.0.1") {
    namespace asio = boost::asio;
    boost::system::error_code ec;
    asio::ip::tcp::resolver resolver(io_);
    auto found = resolver.resolve(host, std::to_string(port), ec);
    if (!ec) asio::connect(ws_.next_layer(), found, ec);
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
      ws_.next_layer().close(ignored);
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
    ws_.next_layer().close(ignored);
    closed_ = true;
  }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
  boost::beast::flat_buffer buffer_;
  std::string error_;
  bool closed_ = false, timedOut_ = false;
};
