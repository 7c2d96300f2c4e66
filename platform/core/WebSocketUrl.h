#pragma once
// Where a WebSocket URL points, for the app's sockets on both transports and the tools that
// speak to rooms: ws:// and wss://, with http:// and https:// (the server's own address, as the
// settings hold it) taken as ws:// and wss://.
#include <string>

#include "platform/core/Result.h"

struct WebSocketUrl {
  bool tls = false;
  std::string host;  // without the brackets of an IPv6 address
  std::string port;  // "80" or "443" when the URL names none
  std::string path;  // the path and query, "/" when the URL has none
  // What goes in the Host header: the host, with the port when it is not the scheme's own.
  std::string hostHeader() const;
  // The URL as the browser's WebSocket takes it.
  std::string text() const;
};

// A failure says what is wrong with the URL, in words for a log or a message.
Result<WebSocketUrl> parseWebSocketUrl(const std::string& url);
