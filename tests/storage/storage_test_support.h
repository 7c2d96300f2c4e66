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
#include "tests/support/TempDir.h"

namespace storagetest {

constexpr int64_t kNow = 1700000000;
const std::string kBom = "\xEF\xBB\xBF";

using lumitest::TempDir;

// The reset around the tests that use no screen, with the clock pinned at kNow.
inline void resetStatics() { lumitest::resetDesignState(kNow); }
inline void restoreStatics() { lumitest::restoreDesignState(); }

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

}  // namespace storagetest
