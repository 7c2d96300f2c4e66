#pragma once
// The editor screen of the storage behaviour the app shows: a fresh data directory whose save
// files are loaded first, as the title screen does, the clock pinned at kNow, no tutorial over
// the screen, and short ways to the save list, the message panel and stored slots.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/go_Main.h"
#include "storage/util_SaveData.h"
#include "tests/storage/storage_test_support.h"
#include "tests/support/AppScreen.h"

namespace storagetest {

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
  std::string files() {
    return tmp.read(util_SaveData::FILENAME_SAVEDATA) + "|" + tmp.read(util_SaveData::FILENAME_CHK);
  }
};

}  // namespace storagetest
