#pragma once
// A headless engine showing the editor screen on a fresh data directory, with the state that
// lives for the whole process reset around each test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/App.h"
#include "app/go_Main.h"
#include "editor/util_ItemInfo.h"
#include "platform/Engine.h"
#include "platform/ScriptRunner.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

namespace apptest {

class EditorScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-atest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    util_ItemInfo::resetData();
    util_SaveData::resetState();
    util_SaveData::g_TtrEnd = 2;  // no tutorial over the screen
    auto s = Settings::load(Settings::defaultPath());
    ASSERT_TRUE(s) << s.error();
    Settings::active() = s.value();
    engine = std::make_unique<Engine>(EngineOptions{.headless = true, .dataDir = dir});
    registerScenes(*engine);
    engine->loadScene("S_Main");
    engine->step();
    main = engine->root().get<go_Main>();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  Status tap(const std::string& name) {
    std::ostringstream out;
    ScriptRunner runner(*engine, out);
    Status st = runner.tap(name);
    engine->step();
    return st;
  }
  bool visible(const std::string& name) {
    std::ostringstream out;
    ScriptRunner runner(*engine, out);
    auto o = runner.findObject(name);
    if (!o) ADD_FAILURE() << o.error();
    return o && o.value()->activeInHierarchy();
  }
  void wait(float seconds) {
    for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) engine->step(1.0f / 60.0f);
  }
  Object& view() { return *main->m_tiaraPanelRect; }

  std::string dir;
  std::unique_ptr<Engine> engine;
  go_Main* main = nullptr;
};

}  // namespace apptest
