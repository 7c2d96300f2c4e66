// Guards against: a save button that saves without asking or asks when the slots are full; a list
// that shows free slots, loses the slot order or shows no hint when empty; a load that does not
// replace the design or does not enter preview with the picked-design caption; a save right after a
// deletion losing the other jewels; a cancelled confirmation that changes something; a delete that
// does not reopen the list; a failed write that keeps the changed mark or the changed files, or
// shows no "Save failed".
#include <gtest/gtest.h>

#include "editor/pref_jewelItemPanel.h"
#include "storage/DesignRecord.h"
#include "tests/app/storage/EditorTest.h"

using namespace storagetest;
using S = util_SaveData;
using M = util_ItemInfo;

namespace {

class SavePanels : public EditorTest {
 protected:
  std::string entry(int k, const std::string& control) {
    return "m_pref_loadItemPanel" + std::to_string(k) + "/" + control;
  }
  pref_loadItemPanel& entryPanel(int k) { return *list().m_pref_loadItemPanelArr[size_t(k)]; }
};

TEST_F(SavePanels, SaveAsksFirstAndRefusesWhenSixAreSaved) {
  storeSlots({0, 1, 2, 3, 4});
  ASSERT_TRUE(tap("onSave"));
  ASSERT_TRUE(visible("m_saveKakuninPanel"));
  ASSERT_TRUE(tap("hideSave"));
  EXPECT_FALSE(visible("m_saveKakuninPanel"));
  EXPECT_EQ(S::g_saveCnt, 5) << "cancelling saves nothing";

  canvas().addJewel(100002, 1, 1, {1, 1, 1, 1});
  ASSERT_TRUE(tap("onSave"));
  ASSERT_TRUE(tap("doSave"));
  EXPECT_FALSE(visible("m_saveKakuninPanel"));
  EXPECT_EQ(S::g_saveCnt, 6);
  EXPECT_EQ(S::g_saveItemInfoArr[5].structJewelArr[0].itemID, 100002);
  EXPECT_FALSE(msgShown());
  EXPECT_EQ(M::m_nowItemCnt, 1) << "the design stays in the editor";

  ASSERT_TRUE(tap("onSave"));
  EXPECT_FALSE(visible("m_saveKakuninPanel"));
  EXPECT_TRUE(msgShown());
  EXPECT_EQ(msgText(), "item full");
}

TEST_F(SavePanels, ListShowsMarkedSlotsInOrderAndTheNextSaveFillsTheGap) {
  storeSlots({0, 2, 5});
  ASSERT_TRUE(tap("onLoad"));
  ASSERT_TRUE(visible("m_obj_selectDataPanel"));
  EXPECT_FALSE(visible("m_nodataText"));
  const int32_t slots[] = {0, 2, 5};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(visible("m_pref_loadItemPanel" + std::to_string(k)), k < 3) << k;
    if (k >= 3) continue;
    pref_loadItemPanel& e = entryPanel(k);
    EXPECT_EQ(e.m_index, slots[k]);
    EXPECT_EQ(e.m_saveItemInfo, S::g_saveItemInfoArr[size_t(slots[k])]);
    EXPECT_EQ(e.m_obj_tiaraPanel->m_listJewel.size(), 3u);
    EXPECT_NE(e.m_obj_tiaraPanel->m_img_base1->spritePath().find(std::to_string(10000 + slots[k]) + "_1"),
              std::string::npos);
  }
  ASSERT_TRUE(tap("m_obj_selectDataPanel/hidePanl"));
  EXPECT_FALSE(visible("m_obj_selectDataPanel"));
  EXPECT_TRUE(entryPanel(0).m_obj_tiaraPanel->m_listJewel.empty()) << "closing empties the previews";

  ASSERT_TRUE(tap("onSave"));
  ASSERT_TRUE(tap("doSave"));
  EXPECT_EQ(S::g_dataExist[1], 1);
}

TEST_F(SavePanels, LoadReplacesTheDesignAndShowsItInPreview) {
  storeSlots({0, 3});
  canvas().addJewel(100020, 1, 1, {1, 1, 1, 1});
  ASSERT_TRUE(tap("onLoad"));
  ASSERT_TRUE(tap(entry(1, "onSelect")));
  ASSERT_TRUE(visible("m_loadDataKakuninnPanel"));
  ASSERT_TRUE(tap("m_loadDataKakuninnPanel/selectItem2"));
  engine_->step();

  EXPECT_FALSE(visible("m_loadDataKakuninnPanel"));
  EXPECT_FALSE(visible("m_obj_selectDataPanel"));
  EXPECT_EQ(M::g_baseID, 10003);
  EXPECT_EQ(M::m_nowItemCnt, 3);
  EXPECT_EQ(M::g_structJewelArr[2].pos.y, fromFixed(S::g_saveItemInfoArr[3].structJewelArr[2].posY));
  EXPECT_TRUE(visible("m_swBackWord2"));
  EXPECT_FALSE(visible("m_swBackWord1"));
  EXPECT_EQ(main->preview().m_nowSacle, 0.72f);

  // Saving it unchanged stores a second copy.
  ASSERT_TRUE(tap("m_swBack"));
  ASSERT_TRUE(tap("onBackPREVIEWBtn"));
  ASSERT_TRUE(tap("onSave"));
  ASSERT_TRUE(tap("doSave"));
  ASSERT_EQ(S::g_dataExist[1], 1);
  const saveItemInfo &copy = S::g_saveItemInfoArr[1], &original = S::g_saveItemInfoArr[3];
  EXPECT_EQ(copy.jitemCnt, original.jitemCnt);
  // Each value passes through the float model once more; truncation may cost it one unit.
  for (int j = 0; j < 3; ++j) {
    const saveJewelInfo &a = copy.structJewelArr[size_t(j)], &b = original.structJewelArr[size_t(j)];
    EXPECT_EQ(a.itemID, b.itemID);
    for (auto [x, y] :
         {std::pair{a.posX, b.posX}, {a.posY, b.posY}, {a.scale, b.scale}, {a.itemColor1_g, b.itemColor1_g}})
      EXPECT_LE(std::abs(x - y), 1) << j;
  }
  EXPECT_LE(std::abs(copy.baseColor2_b - original.baseColor2_b), 1);
}

TEST_F(SavePanels, CancelledConfirmationsChangeNothing) {
  storeSlots({0, 1});
  canvas().addJewel(100020, 1, 1, {1, 1, 1, 1});
  const Json model = M::toJson();
  const std::string before = files();
  struct Case {
    const char* open;
    const char* dialog;
    const char* cancel;
  } cases[] = {{"onSelect", "m_loadDataKakuninnPanel", "selectItemClose"},
               {"onDelItem", "m_delKakuninPanel", "hideKakuninn"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tap("onLoad"));
    ASSERT_TRUE(tap(entry(1, c.open)));
    ASSERT_TRUE(visible(c.dialog));
    ASSERT_TRUE(tap(c.cancel));
    EXPECT_FALSE(visible(c.dialog)) << c.cancel;
    EXPECT_TRUE(visible("m_obj_selectDataPanel")) << c.cancel;
    EXPECT_EQ(M::toJson(), model) << c.cancel;
    EXPECT_TRUE(files() == before) << c.cancel;
    EXPECT_EQ(S::g_saveCnt, 2);
    ASSERT_TRUE(tap("m_obj_selectDataPanel/hidePanl"));
  }
}

TEST_F(SavePanels, DeletingReopensTheListUntilItIsEmpty) {
  ASSERT_TRUE(tap("onLoad"));
  EXPECT_TRUE(visible("m_nodataText"));
  ASSERT_TRUE(tap("m_obj_selectDataPanel/hidePanl"));

  storeSlots({0, 4});
  ASSERT_TRUE(tap("onLoad"));
  ASSERT_TRUE(tap(entry(0, "onDelItem")));
  ASSERT_TRUE(tap("delItem2"));
  EXPECT_EQ(S::g_dataExist[0], 0);
  EXPECT_EQ(S::g_saveCnt, 1);
  EXPECT_TRUE(visible("m_obj_selectDataPanel"));
  EXPECT_TRUE(visible("m_pref_loadItemPanel0"));
  EXPECT_FALSE(visible("m_pref_loadItemPanel1"));
  EXPECT_EQ(entryPanel(0).m_index, 4);

  ASSERT_TRUE(tap(entry(0, "onDelItem")));
  ASSERT_TRUE(tap("delItem2"));
  EXPECT_EQ(S::g_saveCnt, 0);
  EXPECT_TRUE(visible("m_nodataText"));
  EXPECT_FALSE(visible("m_pref_loadItemPanel0"));
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveCnt, 0) << "the delete reached the files";
}

TEST_F(SavePanels, AFailedWriteShowsSaveFailedAndKeepsMarksAndFiles) {
  storeSlots({0});
  canvas().addJewel(100020, 1, 1, {1, 1, 1, 1});
  const std::string before = files();
  DataDir::setFaultHook([](std::string_view, std::string_view) { return false; });
  struct Case {
    const char* what;
    std::vector<std::string> taps;
  } cases[] = {{"save", {"onSave", "doSave"}}, {"delete", {"onLoad", "m_pref_loadItemPanel0/onDelItem", "delItem2"}}};
  for (const Case& c : cases) {
    main->m_obj_msgPanel->hidePanl();
    for (const std::string& t : c.taps) ASSERT_TRUE(tap(t)) << c.what << ": " << t;
    EXPECT_TRUE(msgShown()) << c.what;
    EXPECT_EQ(msgText(), "Save failed") << c.what;
    EXPECT_EQ(S::g_dataExist[0], 1) << c.what;
    EXPECT_EQ(S::g_dataExist[1], 0) << c.what;
    EXPECT_EQ(S::g_saveCnt, 1) << c.what;
    EXPECT_TRUE(files() == before) << c.what;
  }
  DataDir::setFaultHook({});
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveCnt, 1);
}

}  // namespace

namespace {

// A save pressed inside the tenth of a second after a deletion, while the jewel views wait to be
// rebuilt, still stores every remaining jewel.
TEST_F(SavePanels, ASaveRightAfterADeletionKeepsTheOtherJewels) {
  obj_tiaraPanel& c = canvas();
  for (int i = 0; i < 3; ++i) c.addJewel(100000 + i, 1, 1.0f, {1, 1, 1, 1});
  c.onDelBtn();  // the last one; the others' views come back 0.1 s later
  ASSERT_TRUE(views(c).empty());
  run("call go_Main.onSave\ntap doSave");
  const saveItemInfo& saved = util_SaveData::g_saveItemInfoArr[0];
  EXPECT_EQ(saved.jitemCnt, 2);
  EXPECT_EQ(saved.structJewelArr[0].itemID, 100000);
  EXPECT_EQ(saved.structJewelArr[1].itemID, 100001);
}

}  // namespace
