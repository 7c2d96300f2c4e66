#pragma once
// The app from its title screen, for tests that drive the scenes from the start: the shared
// headless screen (tests/support/AppScreen.h) on S_Start with the tutorial not yet done, and
// restarts at another size or on the same data, as a relaunch of the app would.
#include <string>

#include "tests/support/AppScreen.h"

class AppFixture : public lumitest::AppScreen {
 protected:
  AppFixture() : AppScreen({.scene = "S_Start", .tutorial = 0, .settleFrames = 2}) {}

  // Starts the engine on the title screen (or `scene`). `keepData` keeps the data directory
  // (and so the preferences) of the previous start.
  void start(const std::string& scene = "S_Start", int width = 540, int height = 960, bool keepData = false) {
    options().scene = scene;
    options().width = width;
    options().height = height;
    AppScreen::start(keepData);
  }
};
