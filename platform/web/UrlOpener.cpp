#include "platform/UrlOpener.h"

#include <emscripten.h>

// The browser: a link opens in a new tab through the page, never in the app's own tab.
UrlOpener::~UrlOpener() = default;
void UrlOpener::reap() {}

void UrlOpener::open(const std::string& url) {
  opened_.push_back(url);
  if (!launch_ || url.empty()) return;
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
}
