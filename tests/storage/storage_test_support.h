#pragma once
// Scaffolding of the storage tests: the reset of process-wide state with a pinned clock, sample
// records, hand-written file pairs, restarts from the files, and the editor screen with its
// save panels (the shared parts live in tests/support).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/go_Main.h"
#include "platform/core/DataDir.h"
#include "platform/core/Md5.h"
#include "platform/core/Preferences.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"
#include "tests/support/AppScreen.h"
#include "tests/support/SampleRecords.h"
#include "tests/support/TempDir.h"

namespace storagetest {

constexpr int64_t kNow = 1700000000;
const std::string kBom = "\xEF\xBB\xBF";

using lumitest::TempDir;

// The reset around the tests that use no screen, with the clock pinned at kNow.
inline void resetStatics() { lumitest::resetAppState(kNow); }
inline void restoreStatics() { lumitest::restoreAppState(); }

using lumitest::sampleRecord;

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

// The editor screen on a fresh data directory whose save files are loaded first, as the title
// screen does, with the clock pinned at kNow and no tutorial over the screen.
class EditorTest : public lumitest::AppScreen {
 protected:
  EditorTest() : AppScreen({.tutorial = 2, .initSaveData = true, .clock = kNow}) {}

  obj_selectDataPanel& list() { return *main->m_obj_selectDataPanel; }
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
};

}  // namespace storagetest
