#pragma once
// A base fixture for tests that run the app's real scenes headless: a fresh data directory per
// test, the app's process-wide state reset before and after, a chosen tutorial state, the
// engine with the app's scenes and a script runner with the app's printers, and the helpers
// the tests share (run, tap, visible, obj, wait, step, the printed output, component<T>).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/App.h"
#include "app/go_Main.h"
#include "editor/obj_tiaraPanel.h"
#include "editor/util_ItemInfo.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "platform/ScriptRunner.h"
#include "platform/core/DataDir.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"
#include "tests/support/DesignState.h"
#include "tests/support/TempDir.h"

namespace lumitest {

// What a test leaves behind: the design state of a fresh start, the gallery account signed out,
// and the kept design not yet offered back.
inline void restoreAppState() {
  restoreDesignState();
  util_Net::resetState();
  go_Main::g_restoreAsked = false;
}

// What a test starts from: the same, with the settings from the shipped file (the server at a
// closed port) and the local clock pinned to `clock` (or running when it has none).
inline void resetAppState(std::optional<int64_t> clock = std::nullopt) {
  restoreAppState();
  resetDesignState(clock);
}

class AppScreen : public ::testing::Test {
 public:
  struct Options {
    std::string scene = "S_Main";  // the first scene
    int width = 540, height = 960;
    int32_t tutorial = 2;          // util_SaveData::g_TtrEnd at the start: 0 shows the tutorial, 2 has it done
    bool initSaveData = false;     // load (or create) the save files before the first scene, as the title screen does
    std::optional<int64_t> clock;  // a pinned local time, or the running clock
    int settleFrames = 1;          // frames stepped after the first scene loads
  };

 protected:
  AppScreen() = default;
  explicit AppScreen(Options options) : options_(std::move(options)) {}

  void SetUp() override { start(); }
  void TearDown() override {
    stop();
    restoreAppState();
  }

  // Starts the engine with the options (replacing an earlier one). `keepData` keeps the data
  // directory (and so the preferences and the save files) of the previous start, as a restart
  // of the app would; otherwise the directory starts empty.
  void start(bool keepData = false) {
    stop();
    if (!keepData) tmp.clear();
    resetAppState(options_.clock);
    util_SaveData::g_TtrEnd = options_.tutorial;
    engine_ = std::make_unique<Engine>(
        EngineOptions{.headless = true, .width = options_.width, .height = options_.height, .dataDir = tmp.path()});
    registerScenes(*engine_);
    if (options_.initSaveData) {
      ASSERT_TRUE(util_SaveData::initData()) << util_SaveData::lastError();
    }
    engine_->loadScene(options_.scene);
    runner_ = std::make_unique<ScriptRunner>(*engine_, out_);
    extendScriptRunner(*runner_);
    step(options_.settleFrames);
    main = engine_->root().get<go_Main>();
    if (options_.scene == "S_Main") {
      ASSERT_NE(main, nullptr);
    }
  }
  Options& options() { return options_; }

  Engine& engine() { return *engine_; }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_->step();
  }
  // Frames of 1/60 s on the virtual clock, as the script command does.
  void wait(float seconds) { runner_->wait(seconds); }
  // Runs script lines and fails the test on the first error.
  void run(const std::string& lines) {
    std::istringstream in(lines);
    Status st = runner_->run(in);
    ASSERT_TRUE(st) << st.error();
  }
  // A tap through real hit testing, then one frame.
  Status tap(const std::string& name) {
    Status st = runner_->tap(name);
    engine_->step();
    return st;
  }
  // The object a script would reach by `name`; throws when there is none.
  Object& obj(const std::string& name) {
    auto o = runner_->findObject(name);
    if (!o) throw std::runtime_error(o.error());
    return *o.value();
  }
  // Whether the object is shown; an unknown name fails the test.
  bool visible(const std::string& name) {
    auto o = runner_->findObject(name);
    if (!o) ADD_FAILURE() << o.error();
    return o && o.value()->activeInHierarchy();
  }
  // What the script's print commands wrote.
  std::string printed() const { return out_.str(); }
  // The first component of type T in the scene, depth first.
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
  // The editor screen's design canvas.
  obj_tiaraPanel& canvas() {
    return *engine_->root().findPath("m_stage/m_tiaraPanelRect/m_obj_tiaraPanel")->get<obj_tiaraPanel>();
  }

  TempDir tmp;  // the data directory
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ScriptRunner> runner_;
  std::ostringstream out_;
  go_Main* main = nullptr;  // the editor screen's controller, when the first scene is S_Main

 private:
  void stop() {
    main = nullptr;
    runner_.reset();
    engine_.reset();
  }

  Options options_;
};

}  // namespace lumitest
