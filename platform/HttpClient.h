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

struct HttpRequest {
  bool done = false;
  bool networkError = false;  // no answer: refused, unreachable, timed out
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
