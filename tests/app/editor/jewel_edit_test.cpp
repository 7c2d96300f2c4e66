// Guards against: scale limits tested after the step or in double precision (the 251st grow
// and the shrink below 0.15 must be taken, the next refused); angles kept at ±360 instead of
// wrapping to 0; a symmetric or inclusive nudge box; a refused step that does not report; an
// edit that reaches the view but not the model slot or the canvas's list; a drop just above
// the bottom bound deleting the jewel, or one below it not deleting it; a drag that ignores
// the canvas's scale when turning the finger into a jewel-layer point.
#include "platform/Pointer.h"
#include "tests/app/editor/EditorFixture.h"

class JewelEdit : public EditorFixture {};

TEST_F(JewelEdit, ScaleStepsAreFloatSumsWithLimitsTestedBeforeTheStep) {
  pref_jewelItemPanel& v = add();
  for (int i = 0; i < 250; ++i) v.onzoomBtn();
  EXPECT_LT(v.m_nowSacle, 6.0f);
  v.onzoomBtn();
  EXPECT_NEAR(v.m_nowSacle, 6.02f, 1e-4f);
  const float top = v.m_nowSacle;
  v.onzoomBtn();
  EXPECT_EQ(v.m_nowSacle, top);
  EXPECT_EQ(slot(v.m_setIndex).scale, top) << "a refused step still reports";
  EXPECT_EQ(v.object().scale.x, top);

  pref_jewelItemPanel& s = addRecord(0.2f, 0, {0, 0});
  const float expected[] = {0.2f - 0.02f, 0.2f - 0.02f - 0.02f, 0.2f - 0.02f - 0.02f - 0.02f};
  for (float e : expected) {
    s.onpannBtn();
    EXPECT_EQ(s.m_nowSacle, e);
  }
  EXPECT_NEAR(s.m_nowSacle, 0.14f, 1e-5f);
  s.onpannBtn();
  EXPECT_EQ(s.m_nowSacle, expected[2]);
  EXPECT_EQ(entry(s)->scale, expected[2]);
}

TEST_F(JewelEdit, TurnsStepByFiveAndWrapToZeroAtAFullTurn) {
  struct Case {
    float start;
    bool right;
    float expect;
  } cases[] = {{355, true, 0}, {-355, false, 0}, {30, true, 35}, {30, false, 25}, {0, false, -5}, {-350, false, -355}};
  for (auto& c : cases) {
    pref_jewelItemPanel& v = addRecord(1, c.start, {0, 0});
    c.right ? v.onRRoBtn() : v.onLRoBtn();
    EXPECT_EQ(v.m_rotate, c.expect) << c.start;
    EXPECT_EQ(v.object().euler.z, c.expect) << "the view turns with the tiara upright";
    EXPECT_EQ(slot(v.m_setIndex).rotate, c.expect);
  }
  // Any other edit reports the angle the record came with.
  pref_jewelItemPanel& v = addRecord(1, 30, {0, 0});
  v.onzoomBtn();
  EXPECT_EQ(slot(v.m_setIndex).rotate, 30);
}

TEST_F(JewelEdit, NudgesStayStrictlyInsideTheAsymmetricBox) {
  using Op = void (pref_jewelItemPanel::*)();
  struct Case {
    Vec2 start;
    Op op;
    Vec2 expect;
  } cases[] = {
      {{797, 0}, &pref_jewelItemPanel::onRightBtn, {797, 0}},  // 802 is outside
      {{797, 0}, &pref_jewelItemPanel::onLeftBtn, {792, 0}},
      {{-797, 0}, &pref_jewelItemPanel::onLeftBtn, {-797, 0}},
      {{-795, 0}, &pref_jewelItemPanel::onRightBtn, {-790, 0}},
      {{0, 1330}, &pref_jewelItemPanel::onupBtn, {0, 1330}},      // 1335 >= 1332
      {{0, 1326}, &pref_jewelItemPanel::onupBtn, {0, 1331}},      // above PosMaxY, still inside
      {{0, -1108}, &pref_jewelItemPanel::ondownBtn, {0, -1108}},  // -1113 <= -1110
      {{0, -1100}, &pref_jewelItemPanel::ondownBtn, {0, -1105}},
      {{900, 0}, &pref_jewelItemPanel::onLeftBtn, {900, 0}},  // outside the box: stuck
      {{0, -1120}, &pref_jewelItemPanel::onupBtn, {0, -1120}},
  };
  for (auto& c : cases) {
    pref_jewelItemPanel& v = addRecord(1, 0, c.start);
    const float sx = slot(v.m_setIndex).scale;
    slot(v.m_setIndex).scale = -1;  // shows whether the step reported
    (v.*c.op)();
    EXPECT_EQ(v.object().position.x, c.expect.x) << c.start.x << "," << c.start.y;
    EXPECT_EQ(v.object().position.y, c.expect.y) << c.start.x << "," << c.start.y;
    EXPECT_EQ(slot(v.m_setIndex).pos, c.expect);
    EXPECT_EQ(slot(v.m_setIndex).scale, sx) << "every nudge reports, refused or not";
    EXPECT_EQ(entry(v)->pos, c.expect);
  }
}

TEST_F(JewelEdit, DropJustAboveTheBottomBoundKeepsTheJewelBelowItDeletes) {
  obj_tiaraPanel& c = canvas();
  Object& layer = *c.m_Rect_jewePanel;
  pref_jewelItemPanel& keep = add();
  pref_jewelItemPanel& lose = add();
  auto dropAt = [&](pref_jewelItemPanel& v, float y) {
    PointerEvent e;
    e.world = layer.worldPoint({0, 0});
    v.beginDrag(e);
    e.world = layer.worldPoint({120, y});
    v.drag(e);
    v.endDrag(e);
  };
  dropAt(keep, -1129);
  EXPECT_NEAR(slot(0).pos.y, -1129, 0.01f);
  EXPECT_NEAR(slot(0).pos.x, 120, 0.01f);
  EXPECT_EQ(usedSlots(), 2);
  dropAt(lose, -1131);
  EXPECT_EQ(usedSlots(), 1);
  EXPECT_FALSE(util_ItemInfo::g_objsExist[1]);
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 1);
  EXPECT_TRUE(views(c).empty()) << "a deletion empties the layer until the rebuild";
  wait(0.12f);
  ASSERT_EQ(views(c).size(), 1u);
  EXPECT_NEAR(views(c)[0]->object().position.y, -1129, 0.01f);
}

TEST_F(JewelEdit, ScriptedDragPutsTheCentreUnderTheFingerAndReportsAnUnselectedJewel) {
  add();
  add();  // slot 1 is selected and on top
  canvas().m_Rect_jewePanel->children()[1]->position = {400, 0, 0};
  run("drag jewel_slot0 -120 60\n");  // screen units; the view is at scale 0.6
  EXPECT_TRUE(canvas().selected() == &view(1)) << "dragging does not select";
  EXPECT_NEAR(slot(0).pos.x, -200, 0.5f);
  EXPECT_NEAR(slot(0).pos.y, 100, 0.5f);
  EXPECT_NEAR(entry(view(0))->pos.x, -200, 0.5f);
}

TEST_F(JewelEdit, ShowingARecordTakesItsWorkingValuesAndLeavesTheFrameAlone) {
  pref_jewelItemPanel& v = add();
  structJewel r;
  r.itemID = 100003;
  r.scale = 1.5f;
  r.rotate = 30;
  r.pos = {10, -20};
  r.itemColor1 = {0.5f, 0.25f, 1, 1};
  r.itemAddID = 77;
  v.setWaku(false);
  v.showObj(&canvas(), r, 42);
  EXPECT_EQ(v.object().name, "jewel_slot42");
  EXPECT_EQ(v.m_nowSacle, 1.5f);
  EXPECT_EQ(v.object().scale, (Vec3{1.5f, 1.5f, 1}));
  EXPECT_EQ(v.object().euler.z, 30);
  EXPECT_EQ(v.object().position, (Vec3{10, -20, 0}));
  EXPECT_EQ(v.m_itemImg->tint, r.itemColor1);
  EXPECT_EQ(v.m_itemImg->spritePath().find("tiara/jewel/100003") != std::string::npos, true);
  EXPECT_FALSE(v.m_waku->activeSelf());
}
