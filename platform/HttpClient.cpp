#include "platform/HttpClient.h"

#include <algorithm>
#include <cassert>

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  std::string postBody;
  std::shared_ptr<HttpRequest> request;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {
size_t onBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
}  // namespace

HttpClient::HttpClient() {
  static CurlGlobal global;
  multi_ = curl_multi_init();
  assert(multi_ && "curl_multi_init failed");
}

HttpClient::~HttpClient() {
  for (auto& t : transfers_) {
    curl_multi_remove_handle(multi_, t->easy);
    curl_easy_cleanup(t->easy);
  }
  curl_multi_cleanup(multi_);
}

std::string HttpClient::formEncode(const FormFields& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    char* ek = curl_easy_escape(nullptr, k.c_str(), int(k.size()));
    char* ev = curl_easy_escape(nullptr, v.c_str(), int(v.size()));
    out += ek;
    out += '=';
    out += ev;
    curl_free(ek);
    curl_free(ev);
  }
  return out;
}

std::shared_ptr<HttpRequest> HttpClient::post(const std::string& url, const FormFields& fields, long timeoutSeconds) {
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
  curl_easy_setopt(t->easy, CURLOPT_ACCEPT_ENCODING, "");  // gzip when the server offers it
  curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->request->body);
  curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
  curl_multi_add_handle(multi_, t->easy);
  auto req = t->request;
  transfers_.push_back(std::move(t));
  poll(0);
  return req;
}

void HttpClient::poll(int waitMs) {
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(multi_, &running);
  if (waitMs > 0 && running > 0) {
    curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
    curl_multi_perform(multi_, &running);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    HttpRequest& r = *t->request;
    if (msg->data.result != CURLE_OK) {
      r.networkError = true;
      r.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(msg->data.result);
      r.body.clear();
    } else {
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r.status);
    }
    r.done = true;
    curl_multi_remove_handle(multi_, t->easy);
    curl_easy_cleanup(t->easy);
    transfers_.erase(std::find_if(transfers_.begin(), transfers_.end(), [t](auto& p) { return p.get() == t; }));
  }
}
