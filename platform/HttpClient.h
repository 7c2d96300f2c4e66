#pragma once
// HTTP POST that never blocks the frame. On the desktop it runs over libcurl's multi interface
// (HttpClient.cpp) and poll(), called once a frame, moves every transfer on; in the browser it
// runs over the page's fetch (web/HttpClient.cpp) and answers arrive between frames. A request
// whose waiting task has ended is still carried to the end; only its answer goes unread.
#include <memory>
#include <string>
#include <utility>
#include <vector>

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Why a request got no answer, as far as the transport can tell. kUnexpectedReply is also
// what a caller names when an answer came but was not what it asked for.
enum class HttpFailure {
  kNone,
  kMalformedUrl,
  kUnsupportedScheme,
  kUnreachableHost,
  kRefused,
  kTimedOut,
  kUnexpectedReply
};

struct HttpRequest {
  bool done = false;
  bool networkError = false;                 // no answer: refused, unreachable, timed out
  HttpFailure failure = HttpFailure::kNone;  // set with networkError
  long status = 0;
  std::string body;
  std::string error;  // the transport's words for a network error
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Form-encodes `fields` in their order and posts them. `timeoutSeconds` covers the whole
  // transfer.
  std::shared_ptr<HttpRequest> post(const std::string& url, const FormFields& fields, long timeoutSeconds = 12);
  // Moves transfers on; waits up to `waitMs` for network activity when any is in flight.
  void poll(int waitMs = 0);
  bool busy() const;

  // application/x-www-form-urlencoded, with every byte but A-Z a-z 0-9 - . _ ~ escaped.
  static std::string formEncode(const FormFields& fields);
  // What is wrong with `url` before anything is sent: kMalformedUrl unless it is
  // "scheme://host..." with a host, kUnsupportedScheme unless the scheme is http or https,
  // else kNone. Both transports refuse such a URL at once, with this failure.
  static HttpFailure urlProblem(const std::string& url);
  // "malformed URL", "unsupported scheme", "unreachable host", "refused connection",
  // "time-out", "unexpected reply".
  static const char* describe(HttpFailure failure);

 private:
  // A request answered at once with `failure`, for a URL that urlProblem() refuses.
  static std::shared_ptr<HttpRequest> refused(const std::string& url, HttpFailure failure);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};
