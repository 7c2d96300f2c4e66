/*
 * Sends form posts through one libcurl multi handle without waiting for the answer. post() builds
 * a Transfer, lends its buffers to libcurl and gives the caller a shared HttpRequest to watch;
 * poll() lets libcurl work, writes each outcome into that request and deletes the Transfer. The
 * request outlives the transfer because the caller shares it. Once sent, a request stays not done
 * until some poll() collects its result.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>

namespace {
// libcurl holds raw pointers into this struct (post body, error buffer, the struct itself as
// private data), so it must not move while the transfer runs. The list stores unique_ptrs for that
// reason: growing it leaves each Transfer where it was.
struct Transfer {
  CURL* easy = nullptr;
  std::string postBody;
  std::shared_ptr<HttpRequest> request;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

// libcurl may call this several times for one body, so it appends. Returning fewer bytes than were
// offered would make libcurl abort the transfer with a write error.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}
// What a failed transfer met. Past the connection, any failure is an answer we could not use.
HttpFailure failureOf(CURLcode result, long osErrno) {
  switch (result) {
    case CURLE_URL_MALFORMAT:
      return HttpFailure::kMalformedUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::kUnsupportedScheme;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kUnreachableHost;
    case CURLE_COULDNT_CONNECT:
      return osErrno == ECONNREFUSED ? HttpFailure::kRefused : HttpFailure::kUnreachableHost;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimedOut;
    default:
      return HttpFailure::kUnexpectedReply;
  }
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
}  // namespace

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  static CurlGlobal global;
  impl_->multi = curl_multi_init();
  assert(impl_->multi && "curl_multi_init failed");
}

HttpClient::~HttpClient() {
  // Easy handles leave the multi handle before either is freed. A request cut off here keeps done
  // == false for whoever still holds it.
  for (auto& t : impl_->transfers) {
    curl_multi_remove_handle(impl_->multi, t->easy);
    curl_easy_cleanup(t->easy);
  }
  curl_multi_cleanup(impl_->multi);
}

bool HttpClient::busy() const { return !impl_->transfers.empty(); }

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& url, const FormFields& fields, long timeoutSeconds) {
  if (HttpFailure problem = urlProblem(url); problem != HttpFailure::kNone) return refused(url, problem);
  auto t = std::make_unique<Transfer>();
  t->request = std::make_shared<HttpRequest>();
  t->postBody = formEncode(fields);
  t->easy = curl_easy_init();
  curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
  curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->postBody.c_str());
  curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE, long(t->postBody.size()));
  curl_easy_setopt(t->easy, CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
  // The authorities the app trusts are OpenSSL's (its WebSocket reads SSL_CERT_FILE there);
  // libcurl keeps a path of its own unless told.
  if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca) curl_easy_setopt(t->easy, CURLOPT_CAINFO, ca);
  curl_easy_setopt(t->easy, CURLOPT_ACCEPT_ENCODING, "");  // gzip when the server offers it
  curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->request->body);
  curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
  curl_multi_add_handle(impl_->multi, t->easy);
  // Taken before t is moved away; the poll below may already finish and erase the transfer.
  auto req = t->request;
  impl_->transfers.push_back(std::move(t));
  poll(0);
  return req;
}

void HttpClient::poll(int waitMs) {
  auto& transfers = impl_->transfers;
  CURLM* multi = impl_->multi;
  if (transfers.empty()) return;
  int running = 0;
  curl_multi_perform(multi, &running);
  if (waitMs > 0 && running > 0) {
    curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    curl_multi_perform(multi, &running);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    HttpRequest& r = *t->request;
    // Only the transport counts here: a 404 arrives as CURLE_OK, with status 404 and networkError
    // false.
    if (msg->data.result != CURLE_OK) {
      long osErrno = 0;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_OS_ERRNO, &osErrno);
      r.networkError = true;
      r.failure = failureOf(msg->data.result, osErrno);
      r.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(msg->data.result);
      // Bytes that came before the failure are dropped, so a failed request does not show half an
      // answer.
      r.body.clear();
    } else {
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r.status);
    }
    r.done = true;
    // libcurl's message is invalid once the handle is removed, so everything is read from it
    // first. The erase comes last because it frees t.
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    transfers.erase(std::find_if(transfers.begin(), transfers.end(), [t](auto& p) { return p.get() == t; }));
  }
}
