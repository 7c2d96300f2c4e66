// Guards against: a save that takes the jewels from the model instead of the canvas's list,
// picks the wrong slot, drops the second colour from the record or clears old jewel entries; a
// load that keeps old slots, leaves gaps, keeps the old selection or alpha, or loses the base alpha; a preview that
// writes the model or keeps base layers of an earlier design; a record with more jewels than
// slots (or a negative count) that crashes or half-loads instead of being refused.
#include <gtest/gtest.h>

#include "editor/EditorLayouts.h"
#include "editor/pref_jewelItemPanel.h"
#include "storage/DesignRecord.h"
#include "tests/app/storage/EditorTest.h"

using namespace storagetest;
using S = util_SaveData;
using M = util_ItemInfo;

namespace {

class DesignRecord : public EditorTest {};

TEST_F(DesignRecord, SaveTakesTheListIntoTheFirstFreeSlot) {
  storeSlots({0, 2, 5});
  M::g_baseID = 10007;
  M::g_basecolorType = 3;
  M::g_baseColor1 = {1.0f, 0.5f, 0.009f, 0.3f};
  M::g_baseColor3 = {0.25f, 0, 1, 1};
  canvas().addJewel(100004, 2, 1.5f, {0.1f, 0.2f, 0.3f, 1});
  canvas().addJewel(100009, 1, 0.75f, {1, 1, 1, 1});
  const structJewel first = canvas().jewels()[0];
  canvas().jewelInfoChg(first.indexPos, 35, 2.25f, {-12.5f, 40.125f}, {0.009f, 0, 1, 1}, first.itemAddID);
  M::g_structJewelArr[size_t(canvas().jewels()[1].indexPos)].itemColor2 = {0.5f, 0.25f, 1, 1};

  doSaveData(canvas());

  ASSERT_EQ(S::g_dataExist[1], 1);
  EXPECT_EQ(S::g_saveCnt, 4);
  const saveItemInfo& r = S::g_saveItemInfoArr[1];
  EXPECT_EQ(r.isExist, 1);
  EXPECT_EQ(r.baseID, 10007);
  EXPECT_EQ(r.basecolorType, 3);
  EXPECT_EQ((std::vector{r.baseColor1_r, r.baseColor1_g, r.baseColor1_b}), (std::vector{100000, 50000, 899}));
  EXPECT_EQ((std::vector{r.baseColor3_r, r.baseColor3_g, r.baseColor3_b}), (std::vector{25000, 0, 100000}));
  ASSERT_EQ(r.jitemCnt, 2);
  const saveJewelInfo& w0 = r.structJewelArr[0];
  EXPECT_EQ((std::vector{w0.itemID, w0.itemColortype, w0.scale, w0.rotate, w0.posX, w0.posY}),
            (std::vector{100004, 2, 225000, 3500000, -1250000, 4012500}));
  EXPECT_EQ((std::vector{w0.itemColor1_r, w0.itemColor1_g, w0.itemColor1_b}), (std::vector{899, 0, 100000}));
  const saveJewelInfo& w1 = r.structJewelArr[1];
  EXPECT_EQ(w1.scale, 75000);
  EXPECT_EQ((std::vector{w1.itemColor2_r, w1.itemColor2_g, w1.itemColor2_b}), (std::vector{50000, 25000, 100000}));
  EXPECT_FALSE(msgShown()) << "a successful save shows no message";

  // The files hold it: it comes back as design 1 of 4 after a restart.
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveItemInfoArr[1].structJewelArr[0].posY, 4012500);
  EXPECT_EQ(S::g_saveItemInfoArr[1].structJewelArr[1].itemColor2_r, 0);

  // With the first six slots taken nothing happens, silently (the restart closed the gap).
  storeSlots({4, 5});
  const std::string before = files();
  doSaveData(canvas());
  EXPECT_TRUE(files() == before);
  EXPECT_EQ(S::countExist(S::MAXSaveCnt), 6);
  EXPECT_FALSE(msgShown());
}

TEST_F(DesignRecord, SavingNoJewelsKeepsTheSlotsOldJewelEntries) {
  S::g_saveItemInfoArr[0] = sampleRecord(10001, 4, 1);
  const auto old = S::g_saveItemInfoArr[0].structJewelArr;
  doSaveData(canvas());
  ASSERT_EQ(S::g_dataExist[0], 1);
  EXPECT_EQ(S::g_saveItemInfoArr[0].jitemCnt, 0);
  EXPECT_EQ(S::g_saveItemInfoArr[0].structJewelArr, old);
}

TEST_F(DesignRecord, LoadReplacesTheModelWithTheRecordInLowSlots) {
  for (int i = 0; i < 10; ++i) canvas().addJewel(100000 + i, 1, 1, {1, 0, 0, 0.5f});
  M::g_objsExist[0] = false;  // the design had a gap; the loaded one has none
  M::g_baseColor2.a = 0.4f;
  canvas().m_PreisPreSelect = false;
  canvas().m_PreItemID = 100003;
  const int32_t nextId = canvas().m_addItemID;
  saveItemInfo rec = sampleRecord(10005, 3, 4);
  rec.basecolorType = 2;

  showPanel2(canvas(), rec);
  engine_->step();

  EXPECT_EQ(M::g_baseID, 10005);
  EXPECT_EQ(M::g_basecolorType, 2);
  EXPECT_EQ(M::g_baseColor2,
            (Color{fromFixed(rec.baseColor2_r), fromFixed(rec.baseColor2_g), fromFixed(rec.baseColor2_b), 0.4f}));
  EXPECT_EQ(M::m_nowItemCnt, 3);
  for (int i = 0; i < M::MAXItemCnt; ++i) EXPECT_EQ(M::g_objsExist[size_t(i)], i < 3) << i;
  for (int i = 0; i < 3; ++i) {
    const structJewel& j = M::g_structJewelArr[size_t(i)];
    const saveJewelInfo& w = rec.structJewelArr[size_t(i)];
    EXPECT_EQ(j.itemID, w.itemID);
    EXPECT_EQ(j.itemColortype, w.itemColortype);
    EXPECT_EQ(j.scale, fromFixed(w.scale));
    EXPECT_EQ(j.pos, (Vec2{fromFixed(w.posX), fromFixed(w.posY)}));
    EXPECT_EQ(j.rotate, fromFixed(w.rotate));
    EXPECT_EQ(j.itemColor1,
              (Color{fromFixed(w.itemColor1_r), fromFixed(w.itemColor1_g), fromFixed(w.itemColor1_b), 1}));
    EXPECT_EQ(j.itemColor2.a, 1.0f);
    EXPECT_EQ(j.indexPos, i);
    EXPECT_EQ(j.itemAddID, nextId + i);
  }
  EXPECT_TRUE(canvas().m_PreisPreSelect);
  EXPECT_EQ(canvas().m_PreItemID, 0);
  EXPECT_EQ(canvas().jewels().size(), 3u);
  EXPECT_EQ(views(canvas()).size(), 3u);
  EXPECT_EQ(canvas().selected(), nullptr);
}

TEST_F(DesignRecord, PreviewDrawsTheRecordWithoutTouchingTheModel) {
  obj_tiaraPanel& probe = buildTiaraCanvas(engine_->root(), "probe", false);
  engine_->step();
  canvas().addJewel(100001, 1, 1, {1, 1, 1, 1});
  const Json model = M::toJson();

  setSaveData(probe, sampleRecord(10013, 6, 1));  // three layers
  saveItemInfo rec = sampleRecord(10001, 4, 2);
  rec.basecolorType = 1;
  setSaveData(probe, rec);
  engine_->step();

  EXPECT_EQ(M::toJson(), model);
  EXPECT_FALSE(probe.m_base2->activeSelf());
  EXPECT_FALSE(probe.m_base3->activeSelf());
  EXPECT_NE(probe.m_img_base1->spritePath().find("tiara/base/10001_1"), std::string::npos);
  EXPECT_EQ(probe.m_img_base3->tint,
            (Color{fromFixed(rec.baseColor3_r), fromFixed(rec.baseColor3_g), fromFixed(rec.baseColor3_b), 1}));
  ASSERT_EQ(probe.m_listJewel.size(), 4u);
  EXPECT_EQ(probe.m_listJewel[0].itemColor2.r, fromFixed(40)) << "the second colour is previewed";
  const auto shown = views(probe);
  ASSERT_EQ(shown.size(), 4u);
  for (size_t j = 0; j < shown.size(); ++j) {
    EXPECT_EQ(shown[j]->m_structJewel.itemID, rec.structJewelArr[j].itemID);
    EXPECT_EQ(shown[j]->m_setIndex, int32_t(j));
    EXPECT_FALSE(shown[j]->m_waku->activeSelf());
  }

  // On the main canvas the preview also marks the slots it draws.
  setSaveData(canvas(), rec);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(M::g_objsExist[size_t(i)]);
}

TEST_F(DesignRecord, RecordsBeyondTheJewelSlotsAreRefused) {
  obj_tiaraPanel& probe = buildTiaraCanvas(engine_->root(), "probe", false);
  probe.m_obj_msgPanel = main->m_obj_msgPanel;
  canvas().addJewel(100001, 1, 1, {1, 1, 1, 1});
  engine_->step();
  saveItemInfo tooMany = sampleRecord(10001, 100, 1);
  tooMany.structJewelArr.resize(101);
  tooMany.jitemCnt = 101;
  saveItemInfo negative = sampleRecord(10001, 2, 1);
  negative.jitemCnt = -1;
  saveItemInfo shortArray = sampleRecord(10001, 5, 1);
  shortArray.structJewelArr.resize(5);
  shortArray.jitemCnt = 6;
  const Json model = M::toJson();
  for (const saveItemInfo* rec : {&tooMany, &negative, &shortArray}) {
    for (obj_tiaraPanel* c : {&canvas(), &probe}) {
      main->m_obj_msgPanel->hidePanl();
      const size_t shown = views(*c).size();
      if (c == &probe) setSaveData(*c, *rec);
      else showPanel2(*c, *rec);
      engine_->step();
      EXPECT_TRUE(msgShown()) << rec->jitemCnt;
      EXPECT_NE(msgText().find("cannot be shown"), std::string::npos) << msgText();
      EXPECT_EQ(views(*c).size(), shown);
      EXPECT_EQ(M::toJson(), model);
    }
  }
}

}  // namespace
