#pragma once
// Scaffolding shared by the engine tests: a temporary directory, one headless engine per test
// (the engine allows only one at a time), and small components that record what happens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Object.h"

namespace lumitest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-ptest-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }
  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(file(rel)).parent_path());
    std::ofstream(file(rel), std::ios::binary) << bytes;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
};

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
