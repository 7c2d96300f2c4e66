#pragma once
// A WebSocket server on loopback for the client's tests, over Beast on a thread of its own,
// plain or TLS. Each text frame it gets is echoed back, except "close REASON" (it closes with
// code 4000 and that reason), "all TEXT" (TEXT goes to every connection) and "mute" (it reads
// nothing more from that connection). The test may also
// send to every connection itself (sendAll) and await what the server has seen.
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumitest {

class WebSocketPeer {
 public:
  // `tls`: the server's certificate and key, or nullptr for plain ws://.
  explicit WebSocketPeer(boost::asio::ssl::context* tls = nullptr)
      : tls_(tls), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  // Connections still up are dropped, without a close frame.
  ~WebSocketPeer() {
    io_.stop();
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }

  void sendAll(std::string text) {
    boost::asio::post(io_, [this, text = std::move(text)] {
      for (auto& p : peers_) p->send(text);
    });
  }
  // Waits up to `seconds` for `done`, checked whenever the server's state changes.
  bool await(const std::function<bool()>& done, double seconds = 10) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), done);
  }
  // Under the lock of await(), or after it.
  int accepted = 0;
  int closedByClient = 0;  // close frames received
  std::vector<std::string> targets;
  std::vector<std::string> received;

 private:
  struct Peer {
    virtual ~Peer() = default;
    virtual void send(const std::string& text) = 0;
  };
  template <class Ws>
  struct Session : Peer, std::enable_shared_from_this<Session<Ws>> {
    Session(WebSocketPeer& s, Ws ws) : server(s), ws(std::move(ws)) {}
    void read() {
      ws.async_read(in, [self = this->shared_from_this()](boost::system::error_code ec, size_t) {
        if (ec == boost::beast::websocket::error::closed)
          return self->server.note([&] { ++self->server.closedByClient; });
        if (ec) return;
        std::string text = boost::beast::buffers_to_string(self->in.data());
        self->in.consume(self->in.size());
        self->server.note([&] { self->server.received.push_back(text); });
        if (text == "mute") return;  // reads no more: a close from the client gets no answer
        if (text.rfind("close ", 0) == 0) {
          self->closing = true;
          self->maybeClose(text.substr(6));
        } else if (text.rfind("all ", 0) == 0) {
          for (auto& p : self->server.peers_) p->send(text.substr(4));
        } else {
          self->send(text);
        }
        self->read();
      });
    }
    void send(const std::string& text) override {
      out.push_back(text);
      if (out.size() == 1) write();
    }
    void write() {
      ws.text(true);
      ws.async_write(boost::asio::buffer(out.front()),
                     [self = this->shared_from_this()](boost::system::error_code ec, size_t) {
                       self->out.pop_front();
                       if (ec) return;
                       if (!self->out.empty()) self->write();
                       else if (self->closing) self->maybeClose(self->closeReason);
                     });
    }
    void maybeClose(const std::string& reason) {
      closeReason = reason;
      if (!out.empty()) return;  // after what was queued before it
      ws.async_close(boost::beast::websocket::close_reason(boost::beast::websocket::close_code(4000), reason),
                     [self = this->shared_from_this()](boost::system::error_code) {});
    }
    WebSocketPeer& server;
    Ws ws;
    boost::beast::flat_buffer in;
    boost::beast::http::request<boost::beast::http::empty_body> req;
    std::deque<std::string> out;
    bool closing = false;
    std::string closeReason;
  };

  using Plain = boost::beast::websocket::stream<boost::beast::tcp_stream>;
  using Tls = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
      if (ec) return;
      note([&] { ++accepted; });
      if (!tls_) {
        auto s = std::make_shared<Session<Plain>>(*this, Plain(std::move(socket)));
        peers_.push_back(s);
        readRequest(s);
      } else {
        auto s = std::make_shared<Session<Tls>>(*this, Tls(std::move(socket), *tls_));
        peers_.push_back(s);
        s->ws.next_layer().async_handshake(boost::asio::ssl::stream_base::server,
                                           [this, s](boost::system::error_code ec) {
                                             if (!ec) readRequest(s);
                                           });
      }
      accept();
    });
  }
  // The upgrade request is read first, so its target is known.
  template <class S>
  void readRequest(std::shared_ptr<S> s) {
    boost::beast::http::async_read(s->ws.next_layer(), s->in, s->req, [this, s](boost::system::error_code ec, size_t) {
      if (ec) return;
      note([&] { targets.push_back(std::string(s->req.target())); });
      s->ws.read_message_max(4 << 20);
      s->ws.async_accept(s->req, [s](boost::system::error_code ec) {
        if (!ec) s->read();
      });
    });
  }
  void note(const std::function<void()>& change) {
    {
      std::lock_guard lock(m_);
      change();
    }
    changed_.notify_all();
  }

  boost::asio::ssl::context* tls_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::mutex m_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace lumitest
