// Guards against: a palette whose buttons do not match the parts catalogue (names, ids,
// colour types); initial visibility that does not match the base palette; palette switches
// that leave the wrong controls, a jewel selected or the move buttons showing; a base press
// that drops the colours, misplaces the highlight or leaves stale colour buttons and layers;
// the picker writing a colour other than the one being edited; jewel colours that do not
// reach the selected jewel or the next one; a palette left showing another base (the wrong
// highlight, colour buttons of another colour type) after a load, an undo or a redo.
#include "platform/core/PartsCatalogue.h"
#include "storage/DesignRecord.h"
#include "tests/app/editor/EditorFixture.h"

class SelectPanel : public EditorFixture {
 protected:
  void expectScreen(bool basePalette) {
    for (const char* n : {"m_baseScrollView", "m_nextBtn", "m_obj_selectPanel/m_Indicatorcc"})
      EXPECT_EQ(visible(n), basePalette) << n;
    for (const char* n : {"m_jewelScrollView", "m_backBtn", "m_previewBtn"}) EXPECT_EQ(visible(n), !basePalette) << n;
    for (const char* n : {"m_zoomBtn", "m_pannBtn", "m_upBtn", "m_downBtn"}) EXPECT_FALSE(visible(n)) << n;
    EXPECT_TRUE(visible("m_colorBtn1"));
  }
  bool highlighted(int baseId) { return obj("base_" + std::to_string(baseId) + "/m_wakuImg").activeSelf(); }
  // Sets the picker as a user would and returns the colour it now reports.
  Color pick(const char* hex) {
    EXPECT_TRUE(panel().m_colorPicker->setHex(hex));
    return panel().m_colorPicker->color();
  }
};

TEST_F(SelectPanel, PalettesHoldEveryCatalogueItem) {
  auto cat = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
  ASSERT_TRUE(cat) << cat.error();
  ASSERT_EQ(panel().m_pref_selectItembaseArr.size(), size_t(obj_selectPanel::m_selectItembaseCnt));
  ASSERT_EQ(panel().m_pref_selectItemJWArr.size(), size_t(obj_selectPanel::m_selectItemJWCnt));
  for (auto& b : cat.value().bases) {
    auto* item = obj("base_" + std::to_string(b.id)).get<pref_selectItemPanel>();
    ASSERT_NE(item, nullptr) << b.id;
    EXPECT_EQ(item->m_itemType, 1);
    EXPECT_EQ(item->m_itemColortype, b.colorType);
  }
  for (auto& j : cat.value().jewels) {
    auto* item = obj("jewel_" + std::to_string(j.id)).get<pref_selectItemPanel>();
    ASSERT_NE(item, nullptr) << j.id;
    EXPECT_EQ(item->m_itemType, 10);
    EXPECT_EQ(item->m_defaultscale, j.scale);
  }
}

TEST_F(SelectPanel, StartsInTheBasePaletteAndSwitchesBothWays) {
  expectScreen(true);
  EXPECT_TRUE(highlighted(10000));
  add();  // a jewel selected, the move buttons out
  panel().onNextBtn();
  expectScreen(false);
  EXPECT_EQ(panel().m_selectMode, 10);
  EXPECT_EQ(canvas().selected(), nullptr);
  EXPECT_FALSE(visible("m_moveBtnPanel"));
  EXPECT_FALSE(visible("jewel_slot0/m_waku"));
  canvas().setSelect(&view(0));
  run("tap m_backBtn\n");
  expectScreen(true);
  EXPECT_EQ(canvas().selected(), nullptr);
  EXPECT_FALSE(visible("m_moveBtnPanel"));
  EXPECT_TRUE(highlighted(10000)) << "the current base is highlighted again";
}

TEST_F(SelectPanel, BasePressKeepsColoursMovesTheHighlightAndLaysOutColourButtons) {
  run("tap base_10002\n");  // three layers
  EXPECT_FALSE(highlighted(10000));
  EXPECT_TRUE(highlighted(10002));
  EXPECT_TRUE(visible("m_colorBtn2"));
  EXPECT_TRUE(visible("m_colorBtn3"));
  EXPECT_TRUE(visible("m_tiaraPanelRect/m_obj_tiaraPanel/m_base3"));
  const Color c1 = util_ItemInfo::g_baseColor1, c2 = util_ItemInfo::g_baseColor2;
  run("tap m_colorBtn3\n");
  EXPECT_TRUE(obj("m_colorBtnWaku3").activeSelf());
  EXPECT_FALSE(obj("m_colorBtnWaku1").activeSelf());
  const Color rose = pick("FF0080");
  EXPECT_EQ(util_ItemInfo::g_baseColor3, rose);
  EXPECT_EQ(util_ItemInfo::g_baseColor1, c1);
  EXPECT_EQ(util_ItemInfo::g_baseColor2, c2);
  EXPECT_EQ(canvas().m_img_base3->tint, rose);
  EXPECT_EQ(canvas().m_img_base1->tint, c1);
  EXPECT_EQ(panel().m_img_colorBtn3->tint, rose);

  const std::string layer3 = canvas().m_img_base3->spritePath();
  run("tap base_10001\n");  // two layers
  EXPECT_FALSE(visible("m_colorBtn3"));
  EXPECT_TRUE(visible("m_colorBtn2"));
  EXPECT_TRUE(obj("m_colorBtnWaku1").activeSelf());
  EXPECT_FALSE(visible("m_tiaraPanelRect/m_obj_tiaraPanel/m_base3"));
  EXPECT_EQ(canvas().m_img_base3->spritePath(), layer3) << "a hidden layer's picture is not reloaded";
  run("tap base_10000\n");  // one layer
  EXPECT_FALSE(visible("m_colorBtn2"));
  EXPECT_FALSE(visible("m_tiaraPanelRect/m_obj_tiaraPanel/m_base2"));
  EXPECT_EQ(util_ItemInfo::g_baseColor3, rose) << "colours survive base changes";
  run("tap m_colorBtn1\ntap base_10000\n");
  EXPECT_TRUE(highlighted(10000));
  EXPECT_EQ(util_ItemInfo::g_basecolorType, 1);
}

TEST_F(SelectPanel, JewelColourGoesToTheSelectedJewelAndToEveryLaterOne) {
  panel().onNextBtn();
  pick("00FF00");
  EXPECT_EQ(util_ItemInfo::g_jewelColor1, Color::rgb255(0, 255, 0));
  pref_jewelItemPanel& a = add();
  EXPECT_EQ(a.m_itemImg->tint, Color::rgb255(0, 255, 0));
  pick("0000FF");
  EXPECT_EQ(a.m_itemImg->tint, Color::rgb255(0, 0, 255));
  EXPECT_EQ(slot(0).itemColor1, Color::rgb255(0, 0, 255));
  EXPECT_EQ(entry(a)->itemColor1, Color::rgb255(0, 0, 255));
  canvas().offWaku();
  pick("FF0000");
  EXPECT_EQ(a.m_itemImg->tint, Color::rgb255(0, 0, 255)) << "no selection: only future jewels change";
  EXPECT_EQ(add().m_itemImg->tint, Color::rgb255(255, 0, 0));
  EXPECT_EQ(util_ItemInfo::g_baseColor1, util_ItemInfo::defaultBaseColor1());
}

TEST_F(SelectPanel, StartShowsADesignAlreadyInTheModel) {
  // Leave the scene with a two-layer base and two jewels in the model, then come back.
  util_ItemInfo::g_baseID = 10001;
  util_ItemInfo::g_basecolorType = 2;
  for (int i : {0, 4}) {
    util_ItemInfo::g_objsExist[size_t(i)] = true;
    util_ItemInfo::g_structJewelArr[size_t(i)].itemID = 100002;
    util_ItemInfo::g_structJewelArr[size_t(i)].scale = 1;
    util_ItemInfo::g_structJewelArr[size_t(i)].itemAddID = 1000 + i;
  }
  engine().loadScene("S_Main");
  engine().step();
  engine().step();
  EXPECT_TRUE(highlighted(10001));
  EXPECT_TRUE(visible("m_colorBtn2"));
  EXPECT_FALSE(visible("m_colorBtn3"));
  EXPECT_TRUE(obj("m_colorBtnWaku1").activeSelf());
  EXPECT_EQ(views(canvas()).size(), 2u);
  EXPECT_EQ(canvas().m_cntText->text(), "2 / 100");
  EXPECT_TRUE(visible("jewel_slot4"));
  EXPECT_FALSE(visible("jewel_slot4/m_waku"));
}

// A design put in whole shows its base and exactly its colour buttons, tinted as the model
// says: a load (a save slot, a gallery download and the restore all take a record through
// showPanel2), and undo and redo of that load.
TEST_F(SelectPanel, ThePaletteFollowsADesignPutInWhole) {
  struct Want {
    int base;
    bool second, third;
  };
  auto expectPalette = [&](Want w, const char* when) {
    SCOPED_TRACE(when);
    for (int id : {10000, 10002, 10004}) EXPECT_EQ(highlighted(id), id == w.base) << id;
    EXPECT_EQ(visible("m_colorBtn2"), w.second);
    EXPECT_EQ(visible("m_colorBtn3"), w.third);
    EXPECT_EQ(panel().m_img_colorBtn1->tint, util_ItemInfo::g_baseColor1);
    if (w.third) {
      EXPECT_EQ(panel().m_img_colorBtn3->tint, util_ItemInfo::g_baseColor3);
    }
  };
  expectPalette({10000, false, false}, "at the start");
  saveItemInfo three = lumitest::sampleRecord(10002, 2, 4);
  ASSERT_TRUE(showPanel2(canvas(), three));
  expectPalette({10002, true, true}, "after loading a three-colour base");
  saveItemInfo two = lumitest::sampleRecord(10004, 1, 5);
  two.basecolorType = 2;
  ASSERT_TRUE(showPanel2(canvas(), two));
  expectPalette({10004, true, false}, "after loading a two-colour base");
  run("key ctrl+z\n");
  expectPalette({10002, true, true}, "after undoing that load");
  run("key ctrl+y\n");
  expectPalette({10004, true, false}, "after redoing it");
}
