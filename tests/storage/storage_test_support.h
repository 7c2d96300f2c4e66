#pragma once
// Scaffolding of the storage tests: a temporary data directory, the reset of process-wide
// state, sample records, hand-written file pairs, and a headless editor screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/App.h"
#include "app/go_Main.h"
#include "editor/util_ItemInfo.h"
#include "platform/Engine.h"
#include "platform/ScriptRunner.h"
#include "platform/core/DataDir.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Md5.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

namespace storagetest {

constexpr int64_t kNow = 1700000000;
const std::string kBom = "\xEF\xBB\xBF";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-stest-XXXXXX").string();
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
    std::ofstream(file(rel), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(file(rel)); }

 private:
  std::string path_;
};

inline void resetStatics() {
  util_ItemInfo::resetData();
  util_SaveData::resetState();
  auto s = Settings::load(Settings::defaultPath());
  if (!s) throw std::runtime_error(s.error());
  Settings::active() = s.value();
  DataDir::setFaultHook({});
  LocalClock::pin(kNow);
}

inline void restoreStatics() {
  DataDir::setFaultHook({});
  LocalClock::pin(std::nullopt);
}

// A design whose every field differs from the others, so a value in the wrong member shows.
inline saveItemInfo sampleRecord(int32_t baseID, int32_t jewels, int32_t seed = 0) {
  saveItemInfo r;
  r.baseID = baseID;
  r.basecolorType = 3;
  int32_t v = 1000 * seed + 11;
  for (int32_t* f : {&r.baseColor1_r, &r.baseColor1_g, &r.baseColor1_b, &r.baseColor2_r, &r.baseColor2_g,
                     &r.baseColor2_b, &r.baseColor3_r, &r.baseColor3_g, &r.baseColor3_b})
    *f = v++;
  r.jitemCnt = jewels;
  for (int32_t j = 0; j < jewels; ++j) {
    saveJewelInfo& w = r.structJewelArr[size_t(j)];
    w.itemID = 100000 + j;
    w.itemColortype = 1 + j % 3;
    w.scale = 50000 + j;
    w.posX = -1250000 + 7 * j + seed;
    w.posY = 3300000 - 13 * j;
    w.rotate = -500000 + j;
    w.itemColor1_r = 10 + j;
    w.itemColor1_g = 20 + j;
    w.itemColor1_b = 30 + j;
    w.itemColor2_r = 40 + j;
  }
  return r;
}

inline std::string checkOf(const std::string& text) { return md5Hex(Settings::active().saveHash + text); }

// A save file and a check file that verifies, written as plain files.
inline void writePair(const TempDir& dir, const std::string& text) {
  dir.write(util_SaveData::FILENAME_SAVEDATA, kBom + text);
  dir.write(util_SaveData::FILENAME_CHK, kBom + checkOf(text));
}

// The table in a form that ignores where the designs sit: the save text at a fixed time.
inline std::string canonical() { return util_SaveData::saveText(0); }

// Loads the files as a fresh process would.
inline Status restart(const TempDir& dir) {
  util_SaveData::resetState();
  Preferences prefs;
  (void)prefs.open(DataDir(dir.path()));
  prefs.setInt(util_SaveData::KEY_KeyInitFile, 1);
  return util_SaveData::initData(DataDir(dir.path()), prefs);
}

// A headless engine showing the editor screen on a fresh data directory.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    util_SaveData::g_TtrEnd = 2;  // no tutorial over the screen
    engine = std::make_unique<Engine>(EngineOptions{.headless = true, .dataDir = tmp.path()});
    registerScenes(*engine);
    ASSERT_TRUE(util_SaveData::initData()) << util_SaveData::lastError();
    engine->loadScene("S_Main");
    engine->step();
    main = engine->root().get<go_Main>();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    engine.reset();
    restoreStatics();
  }

  obj_tiaraPanel& canvas() { return *main->m_obj_tiaraPanel; }
  obj_selectDataPanel& list() { return *main->m_obj_selectDataPanel; }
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
  bool msgShown() { return main->m_obj_msgPanel->object().activeSelf(); }
  std::string msgText() { return main->m_obj_msgPanel->m_expText->text(); }
  // Puts records into the given save slots and writes the files, as earlier saves would have.
  void storeSlots(std::initializer_list<int32_t> slots) {
    int32_t seed = 1;
    for (int32_t s : slots) {
      util_SaveData::g_saveItemInfoArr[size_t(s)] = sampleRecord(10000 + s, 3, seed++);
      util_SaveData::g_dataExist[size_t(s)] = 1;
    }
    util_SaveData::g_saveCnt = util_SaveData::countExist(util_SaveData::nowMaxSaveCnt);
    ASSERT_TRUE(util_SaveData::saveData()) << util_SaveData::lastError();
  }
  std::string files() { return tmp.read(util_SaveData::FILENAME_SAVEDATA) + "|" + tmp.read(util_SaveData::FILENAME_CHK); }

  TempDir tmp;
  std::unique_ptr<Engine> engine;
  go_Main* main = nullptr;
};

}  // namespace storagetest
