#pragma once
// A headless engine with the app's scenes, a fresh data directory and the app's static state
// reset, for tests that drive the screens directly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "app/App.h"
#include "editor/util_ItemInfo.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "platform/ScriptRunner.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    runner_.reset();
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Starts the engine on the title screen (or `scene`). The registration goes to a closed
  // loopback port, so it fails at once.
  // `keepData` keeps the data directory (and so the preferences) of the previous start, as a
  // restart of the app would.
  void start(const std::string& scene = "S_Start", int width = 540, int height = 960, bool keepData = false) {
    runner_.reset();
    engine_.reset();
    static int serial = 0;
    if (!keepData || dir_.empty()) {
      if (!dir_.empty()) std::filesystem::remove_all(dir_);
      dir_ = std::filesystem::temp_directory_path() /
             ("lumi-app-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
      std::filesystem::remove_all(dir_);
    }
    auto s = Settings::load(Settings::defaultPath());
    ASSERT_TRUE(s.ok()) << s.error();
    Settings::active() = s.value();
    Settings::active().serverUrl = "http://127.0.0.1:9/tiara/";
    resetStatics();
    engine_ = std::make_unique<Engine>(
        EngineOptions{.headless = true, .width = width, .height = height, .dataDir = dir_.string()});
    registerScenes(*engine_);
    engine_->loadScene(scene);
    runner_ = std::make_unique<ScriptRunner>(*engine_, out_);
    extendScriptRunner(*runner_);
    step(2);
  }
  static void resetStatics() {
    util_ItemInfo::resetData();
    util_Net::resetState();
    util_SaveData::g_isStart = 0;
    util_SaveData::g_TtrEnd = 0;
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_->step();
  }
  void wait(float seconds) { runner_->wait(seconds); }
  void run(const std::string& line) {
    Status st = runner_->runLine(line);
    ASSERT_TRUE(st.ok()) << line << ": " << st.error();
  }
  bool visible(const std::string& name) {
    auto o = runner_->findObject(name);
    EXPECT_TRUE(o.ok()) << o.error();
    return o.ok() && o.value()->activeInHierarchy();
  }
  template <class T>
  T& component() {
    T* found = nullptr;
    std::function<void(Object&)> walk = [&](Object& o) {
      if (!found) found = o.get<T>();
      for (auto& c : o.children()) walk(*c);
    };
    walk(engine_->root());
    EXPECT_TRUE(found) << "no such component in the scene";
    return *found;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ScriptRunner> runner_;
  std::ostringstream out_;
};
