#include "platform/WebSocket.h"

namespace {
// Not connected yet: every socket is closed at once.
class ClosedSocket final : public WebSocket {
 public:
  void send(std::string) override {}
  std::vector<std::string> receive() override { return {}; }
  State state() const override { return State::kClosed; }
  std::string closeReason() const override { return "not built yet"; }
  void close() override {}
};
}  // namespace

WebSocket::~WebSocket() = default;

std::unique_ptr<WebSocket> WebSocket::open(const std::string&) { return std::make_unique<ClosedSocket>(); }

void setWebSocketWake(std::function<void()>) {}
bool waitForWebSockets(int) { return false; }
