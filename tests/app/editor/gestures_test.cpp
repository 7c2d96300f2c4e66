// Guards against: the wheel, a pinch or a twist going around the edit buttons' limits (scale
// beyond one step past 6.0 or 0.15, angles not wrapping at a full turn); Shift not switching
// the wheel to turning; the wheel over a palette list scaling a jewel instead of scrolling;
// a pinch making more than one history step; finger taps not undoing or redoing, timed by the
// frames between their events (a long idle frame) instead of the events' own time, or scaling
// or turning the jewel while their fingers shift a little (a third finger landing first in the
// order of ids); gestures acting with no jewel selected or in preview.
#include "platform/ScrollList.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

// The scale that grow (+1) or shrink (-1) presses reach from `s` before they are refused.
float pressed(float s, int way) {
  if (way > 0)
    while (s < pref_jewelItemPanel::MAXScale) s += 0.02f;
  else
    while (s > pref_jewelItemPanel::MINScale) s -= 0.02f;
  return s;
}

class Gestures : public EditorFixture {
 protected:
  void tapFingers(int n) {
    const Vec2 c = engine().renderer().uiToPixels(obj("m_obj_tiaraPanel").worldCentre());
    for (int i = 0; i < n; ++i) engine().fingerDown(i + 1, c + Vec2{30.0f * i, 0});
    step(5);
    for (int i = 0; i < n; ++i) engine().fingerUp(i + 1, c + Vec2{30.0f * i, 0});
  }
};

TEST_F(Gestures, WheelPinchAndTwistEditTheSelectedJewelWithinTheLimits) {
  struct Case {
    float scale, rotate;
    const char* line;
    float wantScale, wantRotate;
  } cases[] = {
      {1, 0, "key wheelup m_obj_tiaraPanel", 1.02f, 0},
      {1, 0, "key wheeldown m_obj_tiaraPanel", 0.98f, 0},
      {1, 0, "key shift+wheelup m_obj_tiaraPanel", 1, 5},
      {1, 0, "key shift+wheeldown m_obj_tiaraPanel", 1, -5},
      {1, 355, "key shift+wheelup m_obj_tiaraPanel", 1, 0},
      {1, 0, "pinch m_obj_tiaraPanel 2", 2.0f, 0},
      {1, 0, "pinch m_obj_tiaraPanel 0.5", 0.5f, 0},
      // Where presses would stop: the limit is tested before each step.
      {5.9f, 0, "pinch m_obj_tiaraPanel 100", pressed(5.9f, +1), 0},
      {0.2f, 0, "pinch m_obj_tiaraPanel 0.01", pressed(0.2f, -1), 0},
      {1, 0, "twist m_obj_tiaraPanel 30", 1, 30},
      {1, 0, "twist m_obj_tiaraPanel -47", 1, -45},
      {1, 350, "twist m_obj_tiaraPanel 20", 1, 10},  // 355, then a full turn is 0, 5, 10
  };
  for (auto& c : cases) {
    util_ItemInfo::resetData();
    start();
    pref_jewelItemPanel& v = addRecord(c.scale, c.rotate, {0, 0});
    wait(1);
    canvas().history()->clear();
    run(std::string(c.line) + "\n");
    EXPECT_NEAR(v.m_nowSacle, c.wantScale, 0.011f) << c.line;
    if (c.line[0] == 'p' && c.scale != 1) {
      EXPECT_EQ(v.m_nowSacle, c.wantScale) << c.line << ": exactly as presses";
    }
    EXPECT_EQ(v.m_rotate, c.wantRotate) << c.line;
    EXPECT_NEAR(slot(v.m_setIndex).scale, v.m_nowSacle, 1e-6f) << c.line << ": through the model";
    canvas().history()->flush();
    EXPECT_EQ(canvas().history()->size(), 1u) << c.line << ": one step";
  }
}

TEST_F(Gestures, TheWheelOverAPaletteScrollsIt) {
  pref_jewelItemPanel& v = add();
  run("call obj_selectPanel.onNextBtn\n");
  canvas().setSelect(&v);
  ScrollList& list = *obj("m_jewelScrollView").get<ScrollList>();
  const float offset = list.offset();
  run("key wheeldown m_jewelScrollView\nkey wheeldown m_jewelScrollView\n");
  EXPECT_NE(list.offset(), offset);
  EXPECT_EQ(v.m_nowSacle, 1.0f);
}

TEST_F(Gestures, FingerTapsUndoAndRedo) {
  add();
  wait(1);
  canvas().onRightBtn();
  tapFingers(2);
  EXPECT_EQ(slot(0).pos.x, 0) << "two fingers undo";
  tapFingers(3);
  EXPECT_EQ(slot(0).pos.x, 5) << "three fingers redo";
  // A slow touch is no tap.
  const Vec2 c = engine().renderer().uiToPixels(obj("m_obj_tiaraPanel").worldCentre());
  engine().fingerDown(1, c);
  engine().fingerDown(2, c + Vec2{30, 0});
  wait(0.5f);
  engine().fingerUp(1, c);
  engine().fingerUp(2, c + Vec2{30, 0});
  EXPECT_EQ(slot(0).pos.x, 5);
}

// Taps as a window or page delivers them: stamped by the window system, with one frame that
// took all the seconds of an idle wait between the fingers' downs and ups. The fingers shift
// by up to the tap's slop, the first two apart and around, as real fingers do.
TEST_F(Gestures, TapsAfterAnIdleWaitUndoAndRedoAndNeverEditTheJewel) {
  add();
  wait(1);
  canvas().onRightBtn();
  // Read from the model: an undo or redo puts the design in whole and makes its views anew.
  const float scale = slot(0).scale, turn = slot(0).rotate;
  const Vec2 c = engine().renderer().uiToPixels(obj("m_obj_tiaraPanel").worldCentre());
  struct Case {
    int fingers;
    float wantX;
  } cases[] = {{2, 0}, {3, 5}, {2, 0}, {3, 5}};
  double clock = 100;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fingers << " fingers");
    // Ids from high to low: a later finger sorts first.
    for (int i = 0; i < k.fingers; ++i) engine().input().fingerDown(9 - i, c + Vec2{60.0f * i, 0}, clock + 0.01 * i);
    engine().step(3.0f);  // the idle wait's frame
    for (int i = 0; i < k.fingers; ++i) engine().fingerMove(9 - i, c + Vec2{60.0f * i + 6 * (i % 2), 8.0f * (i % 2)});
    for (int i = 0; i < k.fingers; ++i)
      engine().input().fingerUp(9 - i, c + Vec2{60.0f * i + 6 * (i % 2), 8.0f * (i % 2)}, clock + 0.2 + 0.01 * i);
    clock += 10;
    step(2);
    EXPECT_EQ(slot(0).pos.x, k.wantX);
    EXPECT_EQ(slot(0).scale, scale);
    EXPECT_EQ(slot(0).rotate, turn);
  }
}

TEST_F(Gestures, NothingWithoutASelectedJewelOrInPreview) {
  pref_jewelItemPanel& v = add();
  canvas().offWaku();
  run("key wheelup m_obj_tiaraPanel\npinch m_obj_tiaraPanel 2\ntwist m_obj_tiaraPanel 30\n");
  EXPECT_EQ(v.m_nowSacle, 1.0f);
  EXPECT_EQ(v.m_rotate, 0);
  canvas().setSelect(&v);
  main->preview().onPREVIEWBtn();
  main->preview().onswBack();
  run("key wheelup m_obj_tiaraPanel\npinch m_obj_tiaraPanel 2\ntwist m_obj_tiaraPanel 30\n");
  EXPECT_EQ(slot(0).scale, 1.0f);
  EXPECT_EQ(slot(0).rotate, 0);
}

}  // namespace
