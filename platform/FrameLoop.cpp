#include "platform/FrameLoop.h"

void runFrameLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}
