#pragma once
// Who runs the real-time frames. On the desktop runFrameLoop() calls `frame` until it returns
// false and then returns. In the browser (web/FrameLoop.cpp) the page calls `frame` once per
// animation frame and runFrameLoop() never returns to its caller: its stack is abandoned, so
// everything the frames use must live on the heap.
#include <functional>

void runFrameLoop(std::function<bool()> frame);
