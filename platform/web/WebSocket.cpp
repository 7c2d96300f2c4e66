// The page's WebSocket. Its events come between the page's frames, on the one thread there
// is, so nothing here is shared with another thread.
#include "platform/WebSocket.h"

#include <emscripten/websocket.h>

#include <cstring>
#include <deque>

#include "platform/core/WebSocketUrl.h"

namespace {
std::function<void()> g_wake;

void wake() {
  if (g_wake) g_wake();
}

class PageSocket final : public WebSocket {
 public:
  explicit PageSocket(const std::string& url) {
    auto parsed = parseWebSocketUrl(url);
    if (!parsed) {
      fail(parsed.error());
      return;
    }
    const std::string text = parsed->text();
    EmscriptenWebSocketCreateAttributes attrs;
    emscripten_websocket_init_create_attributes(&attrs);
    attrs.url = text.c_str();
    attrs.protocols = nullptr;
    attrs.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attrs);
    if (s <= 0) {
      fail("this browser cannot open a WebSocket to " + text);
      return;
    }
    socket_ = s;
    emscripten_websocket_set_onopen_callback(socket_, this, &PageSocket::onOpen);
    emscripten_websocket_set_onmessage_callback(socket_, this, &PageSocket::onMessage);
    emscripten_websocket_set_onclose_callback(socket_, this, &PageSocket::onClose);
  }
  // Deleting the handle drops its callbacks, so none comes for this object afterwards.
  ~PageSocket() override {
    close();
    if (socket_ > 0) emscripten_websocket_delete(socket_);
  }

  void send(std::string text) override {
    if (state_ == State::kConnecting) outbox_.push_back(std::move(text));
    else if (state_ == State::kOpen) emscripten_websocket_send_utf8_text(socket_, text.c_str());
  }
  std::vector<std::string> receive() override {
    std::vector<std::string> out;
    out.swap(inbox_);
    return out;
  }
  State state() const override { return state_; }
  std::string closeReason() const override { return reason_; }
  void close() override {
    if (state_ == State::kClosed) return;
    state_ = State::kClosed;
    reason_ = "closed";
    outbox_.clear();
    if (socket_ > 0) emscripten_websocket_close(socket_, 1000, "");
  }

 private:
  void fail(std::string why) {
    state_ = State::kClosed;
    reason_ = std::move(why);
  }
  static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    auto* self = static_cast<PageSocket*>(user);
    if (self->state_ != State::kConnecting) return EM_TRUE;
    self->state_ = State::kOpen;
    for (const std::string& text : self->outbox_) emscripten_websocket_send_utf8_text(self->socket_, text.c_str());
    self->outbox_.clear();
    wake();
    return EM_TRUE;
  }
  static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* self = static_cast<PageSocket*>(user);
    if (self->state_ == State::kClosed || !e->isText) return EM_TRUE;
    // A text frame comes with the terminating zero counted.
    const char* data = reinterpret_cast<const char*>(e->data);
    self->inbox_.emplace_back(data, e->numBytes > 0 ? std::strlen(data) : 0);
    wake();
    return EM_TRUE;
  }
  static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    auto* self = static_cast<PageSocket*>(user);
    if (self->state_ == State::kClosed) return EM_TRUE;
    self->state_ = State::kClosed;
    // The browser tells nothing of why a connection failed (1006) beyond that it did.
    if (e->reason[0]) self->reason_ = e->reason;
    else if (e->code == 1006) self->reason_ = "the connection failed or was lost (code 1006)";
    else self->reason_ = "closed by the server (code " + std::to_string(e->code) + ")";
    wake();
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
  State state_ = State::kConnecting;
  std::string reason_;
  std::vector<std::string> inbox_;
  std::deque<std::string> outbox_;
};
}  // namespace

WebSocket::~WebSocket() = default;

std::unique_ptr<WebSocket> WebSocket::open(const std::string& url) { return std::make_unique<PageSocket>(url); }

void setWebSocketWake(std::function<void()> wake) { g_wake = std::move(wake); }

// The page runs the frames in real time; there is no headless loop to hold back.
bool waitForWebSockets(int) { return false; }
