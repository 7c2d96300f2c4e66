// Guards against: a change to the design's field table (or to the code that walks it) that moves,
// renames, drops or adds a member of the save file, of the saves printer, or of the kept
// design of the autosave (the model printer's golden test drives the app's screen:
// tests/app/storage/design_forms_golden_screen_test.cpp). The bytes that ship are kept under tests/data/golden/ and
// compared byte for byte.
#include "editor/util_ItemInfo.h"
#include "storage/DesignRecord.h"
#include "storage/obj_autoSave.h"
#include "tests/storage/storage_test_support.h"
#include "tests/support/Golden.h"

using namespace storagetest;

namespace {

// Two designs in slots 1 and 3 (so the file renumbers them), with every field that the file
// leaves out set too, so a field written by mistake shows.
void fillTable() {
  util_SaveData::g_saveItemInfoArr[1] = sampleRecord(10001, 2, 1);
  util_SaveData::g_saveItemInfoArr[3] = sampleRecord(10002, 0, 2);
  for (int s : {1, 3}) {
    saveItemInfo& r = util_SaveData::g_saveItemInfoArr[size_t(s)];
    r.goodCnt = 7 + s;
    r.infoNo = 900000000000 + s;
    r.chkGood = 1;
    r.dlcnt = 3 + s;
    r.isExist = 1;
    util_SaveData::g_dataExist[size_t(s)] = 1;
  }
  util_SaveData::g_saveItemInfoArr[1].structJewelArr[0].itemColor2_g = 77;
  util_SaveData::g_saveItemInfoArr[1].structJewelArr[1].itemColor2_b = 78;
  util_SaveData::g_saveCnt = 2;
}

class DesignFormsGolden : public testing::Test {
 protected:
  void SetUp() override { resetStatics(); }
  void TearDown() override { restoreStatics(); }
};

}  // namespace

TEST_F(DesignFormsGolden, SaveFileAndSavesPrinter) {
  fillTable();
  lumitest::expectGolden("save_file.json", util_SaveData::saveText(int32_t(kNow)));
  lumitest::expectGolden("saves_printer.json", util_SaveData::toJson().dump());
}

TEST_F(DesignFormsGolden, KeptDesignOfTheAutosave) {
  saveItemInfo r = sampleRecord(10001, 2, 1);
  r.structJewelArr[1].itemColor2_b = 78;
  const std::string text = obj_autoSave::textOf(r);
  lumitest::expectGolden("autosave.json", text);
  auto back = obj_autoSave::parse(text);
  ASSERT_TRUE(back) << back.error();
  r.isExist = 1;
  EXPECT_EQ(back.value(), r);
}
