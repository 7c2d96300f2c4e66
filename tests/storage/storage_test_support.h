#pragma once
// Scaffolding of the storage tests: the reset of process-wide state with a pinned clock, sample
// records, hand-written file pairs and restarts from the files. The editor screen with its save
// panels is the app's (tests/app/storage/EditorTest.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/core/DataDir.h"
#include "platform/core/Md5.h"
#include "platform/core/Preferences.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"
#include "tests/support/DesignState.h"
#include "tests/support/SampleRecords.h"
#include "tests/support/TempDir.h"

namespace storagetest {

constexpr int64_t kNow = 1700000000;
const std::string kBom = "\xEF\xBB\xBF";

using lumitest::TempDir;

// The reset around the tests that use no screen, with the clock pinned at kNow.
inline void resetStatics() { lumitest::resetDesignState(kNow); }
inline void restoreStatics() { lumitest::restoreDesignState(); }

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

}  // namespace storagetest
