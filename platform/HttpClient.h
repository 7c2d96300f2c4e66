#pragma once
// HTTP POST over libcurl's multi interface. Requests never block the frame: poll() is called
// once a frame and moves every transfer on. A request whose waiting task has ended is still
// carried to the end; only its answer goes unread.
#include <curl/curl.h>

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
  std::string error;  // curl's words for a network error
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
  bool busy() const { return !transfers_.empty(); }

  static std::string formEncode(const FormFields& fields);

 private:
  struct Transfer;
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};
