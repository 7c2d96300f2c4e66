// Guards against: the tutorial not opening on first use, or opening with more than one step
// control; a step not performing the real editor action or not handing on to the next control;
// a coach mark drawn where it cannot be tapped; the last step not recording the tutorial, keeping
// the design, or leaving the editor without the preview caption afterwards; hidePanel recording
// the tutorial; a press, a key or the wheel outside the shown step control changing the design or
// the step; a press where the pointer points missing the step control; the tutorial's hold on
// the keys counted as typing (a phone would show its keyboard over it).
#include <functional>
#include <string>

#include "AppFixture.h"
#include "app/go_Main.h"
#include "editor/obj_selectPanel.h"
#include "editor/util_ItemInfo.h"

namespace {

class Tutorial : public AppFixture {
 protected:
  void toEditor() {
    run("tap onStart");
    step(2);
    ASSERT_EQ(engine_->sceneName(), "S_Main");
  }
  // The one step control shown, 0 for none.
  int shownStep() {
    int shown = 0, count = 0;
    for (int i = 1; i <= 6; ++i)
      if (visible("m_ttrBtn" + std::to_string(i))) {
        shown = i;
        ++count;
      }
    EXPECT_LE(count, 1);
    return shown;
  }
  obj_selectPanel& select() { return *obj("m_obj_selectPanel").get<obj_selectPanel>(); }
};

TEST_F(Tutorial, FirstLaunchOpensStepOneOverTheSelectionPanel) {
  toEditor();
  EXPECT_TRUE(visible("m_obj_ttrPanel"));
  EXPECT_TRUE(visible("m_obj_selectPanel"));
  EXPECT_EQ(shownStep(), 1);
  EXPECT_TRUE(visible("m_ttrBtn1/mark"));
  EXPECT_FALSE(engine().typing()) << "the tutorial holds the keys but takes no text: no on-screen keyboard";
}

TEST_F(Tutorial, EachStepPerformsTheRealActionAndShowsOnlyTheNextControl) {
  toEditor();
  struct Case {
    int step;
    std::function<void()> check;
  };
  const Case cases[] = {
      {1, [&] { EXPECT_EQ(util_ItemInfo::g_baseID, 10001); }},
      {2,
       [&] {
         EXPECT_EQ(select().m_selectMode, obj_selectPanel::MODE_JEWEL);
         EXPECT_TRUE(visible("m_jewelScrollView"));
       }},
      {3,
       [&] {
         EXPECT_TRUE(util_ItemInfo::g_objsExist[0]);
         EXPECT_EQ(util_ItemInfo::g_structJewelArr[0].itemID, 100000);
         EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 1);
       }},
      {4,
       [&] {
         EXPECT_TRUE(visible("m_swBack"));
         EXPECT_FALSE(visible("m_swBack3"));
         EXPECT_FALSE(visible("m_obj_selectPanel"));
       }},
      {5,
       [&] {
         EXPECT_FALSE(visible("m_swBack"));
         EXPECT_TRUE(visible("m_prevBtnPanel"));
       }},
  };
  for (const Case& c : cases) {
    const std::string name = "m_ttrBtn" + std::to_string(c.step);
    ASSERT_TRUE(tap(name)) << name;  // at its centre, through hit testing: where it is drawn
    c.check();
    EXPECT_EQ(shownStep(), c.step + 1) << name;
    EXPECT_TRUE(visible("m_ttrBtn" + std::to_string(c.step + 1) + "/mark")) << name;
  }
}

TEST_F(Tutorial, TheLastStepRecordsItResetsTheDesignAndComesBackWithoutTheTutorial) {
  toEditor();
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(tap("m_ttrBtn" + std::to_string(i)));
  ASSERT_TRUE(tap("m_ttrBtn6"));
  EXPECT_EQ(engine_->sceneName(), "S_Start");
  EXPECT_EQ(util_ItemInfo::g_baseID, 10000);
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 0);
  EXPECT_EQ(util_SaveData::g_TtrEnd, 1);
  EXPECT_EQ(engine_->prefs().getInt("strKeyTtrEnd"), 1);
  wait(0.05f);
  EXPECT_EQ(engine_->sceneName(), "S_Start");
  wait(0.1f);
  ASSERT_EQ(engine_->sceneName(), "S_Main");
  step(2);
  EXPECT_EQ(engine_->prefs().getInt("strKeyTtrEnd"), 2);
  EXPECT_FALSE(visible("m_obj_ttrPanel"));
  run("call go_Main.onPREVIEWBtn");
  EXPECT_TRUE(visible("m_swBack3"));
}

TEST_F(Tutorial, HidePanelClosesWithoutRecordingSoItOpensAgain) {
  toEditor();
  run("call obj_ttrPanel.hidePanel");
  EXPECT_FALSE(visible("m_obj_ttrPanel"));
  EXPECT_EQ(shownStep(), 0);
  EXPECT_EQ(engine_->prefs().getInt("strKeyTtrEnd", 0), 0);
  EXPECT_EQ(util_SaveData::g_TtrEnd, 0);
  start("S_Start", 540, 960, true);
  toEditor();
  EXPECT_EQ(shownStep(), 1);
}

TEST_F(Tutorial, ClosedDuringPreviewItStartsAgainAtStepOneWithAFreshDesign) {
  toEditor();
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(tap("m_ttrBtn" + std::to_string(i)));
  start("S_Start", 540, 960, true);
  toEditor();
  EXPECT_EQ(shownStep(), 1);
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 0);
  EXPECT_FALSE(visible("m_swBack"));
}

// A finger at a point of the screen, in UI units.
void pressAt(Engine& e, Vec2 world) {
  const Vec2 px = e.renderer().uiToPixels(world);
  e.pointerDown(px);
  e.pointerUp(px);
  e.step();
}

TEST_F(Tutorial, PressesWhereThePointerPointsReachTheStepControlAndNothingElseChangesTheDesign) {
  toEditor();
  // Where a finger meets each step: the real control the pointer points at.
  const char* targets[] = {"base_10001", "m_nextBtn", "jewel_100000", "m_previewBtn", "m_swBack", "m_ttrBtn6"};
  auto model = [&] {
    out_.str("");
    run("print model\nprint scene");
    return printed();
  };
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("step " + std::to_string(n));
    ASSERT_EQ(shownStep(), n);
    if (n <= 5) {
      EXPECT_FALSE(tap(targets[n - 1])) << "the real control lies under the step control";
    }
    ASSERT_EQ(shownStep(), n);
    // Presses everywhere outside the step control, keys and the wheel change nothing.
    const std::string before = model();
    Object& stepCtl = obj("m_ttrBtn" + std::to_string(n));
    for (float x = -700; x <= 700; x += 100)
      for (float y = -1250; y <= 1250; y += 100) {
        Vec2 local;
        if (stepCtl.worldToLocal({x, y}, local) && stepCtl.containsLocal(local)) continue;
        pressAt(*engine_, {x, y});
        engine_->wheel(engine_->renderer().uiToPixels({x, y}), -3);
      }
    for (const char* k : {"Delete", "Right", "+", "]", "Backspace"}) run(std::string("key ") + k);
    EXPECT_EQ(model(), before);
    ASSERT_EQ(shownStep(), n);
    // The press where the pointer points performs the step.
    run(std::string("press ") + targets[n - 1]);
    step();
    if (n < 6) {
      EXPECT_EQ(shownStep(), n + 1);
    }
  }
  EXPECT_EQ(engine_->sceneName(), "S_Start");
  EXPECT_EQ(util_SaveData::g_TtrEnd, 1);
}

TEST_F(Tutorial, TheVeilLeavesAHoleExactlyAtTheShownStepControl) {
  toEditor();
  Object& ctl = obj("m_ttrBtn1");
  Object& target = obj("base_10001");
  EXPECT_NEAR(ctl.worldCentre().x, target.worldCentre().x, 0.5f);
  EXPECT_NEAR(ctl.worldCentre().y, target.worldCentre().y, 0.5f);
  EXPECT_EQ(engine_->hitTest(target.worldCentre()), &ctl);
  // Just outside the control the veil takes the press.
  const Vec2 outside = ctl.worldCentre() + Vec2{0, ctl.size.y / 2 + 4};
  Object* hit = engine_->hitTest(outside);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "veil");
}

}  // namespace
