#pragma once
// The output the engine draws into and the loop that runs its frames in real time: a desktop
// window with its events (or, headless, an off-screen surface that tests step by hand), and in
// the browser the page's animation frames.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Math.h"

class Engine;
struct EngineOptions;

class WindowLoop {
 public:
  // Opens the window, or headless the surface, and an SDL renderer for it; exits the process
  // with a message when there is no display to open a window on.
  WindowLoop(Engine& engine, const EngineOptions& options);
  ~WindowLoop();
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
  bool hasWindow() const { return window_ != nullptr; }

  // Real-time loop with SDL events until the window closes, a quit is requested, or `until`
  // (checked once a frame) says so. Returns false when the window was closed or a quit requested.
  bool runWindow(const std::function<bool()>& until);
  // The same frames for the browser, where the page runs them (FrameLoop.h).
  void runPage(std::function<void(float seconds)> eachFrame);
  // Shows what was drawn.
  void present();

  // The window's size in its own coordinates, and its top-left corner on the desktop.
  // Headless, the output's pixels and the origin.
  Vec2 windowSize() const;
  Vec2 windowPosition() const;
  Vec2 uiToWindow(Vec2 ui) const;
  void resizeWindow(int width, int height);

 private:
  void pollEvents();  // the window's events, to pointer, keys, drops and resizes
  // Sizes and places a new window: where it was last time, or at first to fit the screen
  // with its frame, at most the size asked for (WindowPlace.h).
  void place();
  void rememberPlace() const;  // for the next start, in the data folder

  Engine& engine_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::chrono::steady_clock::time_point lastTick_;  // the page's last drawn frame
  bool pageWaited_ = false;                         // the page's last frame was skipped as idle
  std::pair<int, int> most_{0, 0};                  // the largest first size
  bool placing_ = false;                            // placed without knowing its frame; placed again when it is known
};
