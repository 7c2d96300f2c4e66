#include "platform/HttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstdio>

// The browser's transport: emscripten's fetch, answered by the page between frames. The
// in-flight count is shared with each request's callback data, so a client destroyed while a
// request is out leaves the callback something valid to count down.
struct HttpClient::Impl {
  std::shared_ptr<int> inFlight = std::make_shared<int>(0);
};

namespace {
struct Pending {
  std::shared_ptr<HttpRequest> request;
  std::shared_ptr<int> inFlight;
  std::string body;
  double sentAt = 0, timeoutMs = 0;  // emscripten_get_now() milliseconds
};

void finish(emscripten_fetch_t* fetch) {
  auto* p = static_cast<Pending*>(fetch->userData);
  HttpRequest& r = *p->request;
  // fetch reports HTTP errors through onerror too; status 0 means no answer came.
  if (fetch->status == 0) {
    r.networkError = true;
    // The page's fetch does not say why: a refused connection and an unknown host look alike.
    r.failure = emscripten_get_now() - p->sentAt >= p->timeoutMs ? HttpFailure::kTimedOut : HttpFailure::kUnreachableHost;
    r.error = fetch->statusText[0] ? fetch->statusText : "the server could not be reached";
  } else {
    r.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0) r.body.assign(fetch->data, size_t(fetch->numBytes));
  }
  r.done = true;
  --*p->inFlight;
  delete p;
  emscripten_fetch_close(fetch);
}
}  // namespace

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

bool HttpClient::busy() const { return *impl_->inFlight > 0; }

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& url, const FormFields& fields, long timeoutSeconds) {
  if (HttpFailure problem = urlProblem(url); problem != HttpFailure::kNone) return refused(url, problem);
  auto* p = new Pending{std::make_shared<HttpRequest>(), impl_->inFlight, formEncode(fields), emscripten_get_now(),
                        double(timeoutSeconds) * 1000};
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  static const char* const headers[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  attr.requestHeaders = headers;
  attr.requestData = p->body.data();
  attr.requestDataSize = p->body.size();
  attr.timeoutMSecs = unsigned(timeoutSeconds * 1000);
  attr.onsuccess = finish;
  attr.onerror = finish;
  attr.userData = p;
  ++*p->inFlight;
  auto req = p->request;
  emscripten_fetch(&attr, url.c_str());
  return req;
}

void HttpClient::poll(int) {}
