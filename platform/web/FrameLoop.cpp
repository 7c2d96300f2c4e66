#include "platform/FrameLoop.h"

#include <emscripten.h>

namespace {
std::function<bool()>* g_frame = nullptr;

void tick() {
  if (!(*g_frame)()) emscripten_cancel_main_loop();
}
}  // namespace

void runFrameLoop(std::function<bool()> frame) {
  g_frame = new std::function<bool()>(std::move(frame));  // lives as long as the page
  // 0 fps: on the browser's animation frames. `true` unwinds the caller's stack by throwing.
  emscripten_set_main_loop(tick, 0, true);
}
