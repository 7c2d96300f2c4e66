#pragma once
// A WebSocket client (RFC 6455, text frames) that never blocks the frame. On the desktop every
// socket runs on one network thread of the process over Boost.Beast (WebSocket.cpp); wss://
// verifies the server's certificate and host name against the system's authorities (OpenSSL's
// default paths, so SSL_CERT_FILE names another one). In the browser it is the page's
// WebSocket (web/WebSocket.cpp) and frames arrive between frames. Either way, an arriving
// frame or close wakes the loop that runs the frames (webSocketWake below), so a component
// that reads receive() in its update() sees it in the next frame even when the window was idle.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class WebSocket {
 public:
  enum class State { kConnecting, kOpen, kClosed };
  // ws://, wss://, or http(s):// taken as ws(s)://; never blocks. A URL that cannot be opened
  // gives a socket that is closed at once, with the reason.
  static std::unique_ptr<WebSocket> open(const std::string& url);
  // Closes the connection if it is still up, without waiting for the peer.
  virtual ~WebSocket();
  virtual void send(std::string text) = 0;         // queued while connecting
  virtual std::vector<std::string> receive() = 0;  // frames since the last call, in order
  virtual State state() const = 0;
  virtual std::string closeReason() const = 0;  // the transport's words, "" while open
  virtual void close() = 0;
};

// For the loop that runs the frames. `wake` is called, on any thread, when a frame or a close
// has arrived; the window's loop sets one that ends its idle wait (nullptr: none).
void setWebSocketWake(std::function<void()> wake);
// The headless loop runs frames faster than real time: while any socket is connecting or
// open, it gives the network up to `ms` real milliseconds a frame, returning as soon as
// something has arrived that no receive() has taken yet. False when nothing is open.
bool waitForWebSockets(int ms);
