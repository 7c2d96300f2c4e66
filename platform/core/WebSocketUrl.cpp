/*
 * Splits a URL into scheme, host, port and path, and joins the parts again. parseWebSocketUrl()
 * fills in a default port and path, so hostHeader() and text() need no empty cases for its
 * results. An https URL comes back from text() as wss, since only the tls flag is kept.
 */
#include "platform/core/WebSocketUrl.h"

#include <algorithm>
#include <cctype>

// The parser strips the brackets of an IPv6 host, so a colon in the host means they must go back:
// ::1 with port 8080 gives [::1]:8080.
std::string WebSocketUrl::hostHeader() const {
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return port == (tls ? "443" : "80") ? h : h + ":" + port;
}

std::string WebSocketUrl::text() const { return std::string(tls ? "wss://" : "ws://") + hostHeader() + path; }

Result<WebSocketUrl> parseWebSocketUrl(const std::string& url) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return Error{"not a WebSocket URL (no scheme://): " + url};
  std::string scheme = url.substr(0, sep);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  WebSocketUrl u;
  if (scheme == "wss" || scheme == "https") u.tls = true;
  else if (scheme != "ws" && scheme != "http") return Error{"unsupported scheme " + scheme + ": in " + url};
  const size_t start = sep + 3;
  // With no path, query or fragment the search gives npos, and the minimum turns that into the end
  // of the text.
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  std::string authority = url.substr(start, end - start);
  if (authority.find('@') != std::string::npos) return Error{"a WebSocket URL carries no user name: " + url};
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return Error{"unclosed [ in the host of " + url};
    u.host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return Error{"malformed host in " + url};
    if (!rest.empty()) port = rest.substr(1);
  } else {
    const size_t colon = authority.find(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (u.host.empty()) return Error{"no host in " + url};
  if (port.empty()) port = u.tls ? "443" : "80";
  // The length and digit tests must run before std::stoi, which throws on text that is no number
  // or is out of range.
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
      std::stoi(port) < 1 || std::stoi(port) > 65535)
    return Error{"malformed port in " + url};
  u.port = port;
  // The fragment is the page's own and never sent.
  u.path = url.substr(end, url.find('#', end) == std::string::npos ? std::string::npos : url.find('#', end) - end);
  // A query straight after the host needs the slash: host?a=1#b leaves ?a=1, which becomes /?a=1.
  if (u.path.empty() || u.path[0] != '/') u.path = "/" + u.path;
  return u;
}
