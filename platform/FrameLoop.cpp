#include "platform/FrameLoop.h"

// By value, as the browser's loop keeps it (web/FrameLoop.cpp); here it is only called.
void runFrameLoop(std::function<bool()> frame) {  // NOLINT(performance-unnecessary-value-param)
  while (frame()) {
  }
}
