#pragma once
// Scaffolding shared by the engine tests: one headless engine per test on a temporary data
// directory (the engine allows only one at a time), and small components that record what
// happens. The app's scenes are not used here; their fixture is tests/support/AppScreen.h.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Object.h"
#include "tests/support/TempDir.h"

namespace lumitest {

inline EngineOptions assetsAt(const std::string& assetRoot) {
  EngineOptions o;
  o.assetRoot = assetRoot;
  return o;
}

// Calls a function from update(); lets a test act in the middle of a frame.
class Hook : public Component {
 public:
  std::function<void()> onUpdate;
  void update(float) override {
    if (onUpdate) onUpdate();
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void TearDown() override { engine_.reset(); }

  // A fresh headless engine (replacing any earlier one) whose first scene, "main", is `scene`.
  Engine& start(Engine::SceneBuilder scene, EngineOptions options = {}) {
    engine_.reset();
    options.headless = true;
    if (options.dataDir.empty()) options.dataDir = data_.path();
    engine_ = std::make_unique<Engine>(options);
    engine_->registerScene("main", std::move(scene));
    engine_->loadScene("main");
    return *engine_;
  }
  Engine& engine() { return *engine_; }
  void steps(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine_->step(dt);
  }

  TempDir data_;
  std::unique_ptr<Engine> engine_;  // declared after data_, so it goes first
};

}  // namespace lumitest
