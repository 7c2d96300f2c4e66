// Guards against: a gesture split into many steps or several gestures merged into one (a drag,
// a run of presses, a pause, a change of kind, a picker drag); the undo keys or buttons not
// reaching the history, or acting while preview is open; an undo that moves a colour picker;
// the "Undo" notice missing after a clear or a drop on the delete zone, or staying up; a
// history that grows past its bound or survives a reset; a load that cannot be undone.
#include "common/panels/obj_undoNotice.h"
#include "platform/Button.h"
#include "platform/ColorPicker.h"
#include "storage/DesignRecord.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

class History : public EditorFixture {
 protected:
  DesignHistory& h() { return *canvas().history(); }
  // The design as undo gives it back: the colour of the next jewel belongs to the picker.
  static std::string design() {
    Json j = util_ItemInfo::toJson();
    j.erase("jewelColor1");
    return j.dump();
  }
  size_t steps() {
    h().flush();
    return h().size();
  }
};

TEST_F(History, OneStepPerGesture) {
  using Fn = std::function<void()>;
  struct Case {
    const char* what;
    Fn gesture;
    size_t steps;
  } cases[] = {
      {"five nudges in a row",
       [this] {
         for (int i = 0; i < 5; ++i) canvas().onupBtn();
       },
       1},
      {"nudges with a pause between",
       [this] {
         canvas().onupBtn();
         wait(float(DesignHistory::kPause) + 0.1f);
         canvas().onupBtn();
       },
       2},
      {"a nudge, then a scale",
       [this] {
         canvas().onupBtn();
         canvas().onzoomBtn();
       },
       2},
      {"presses a little apart, each within the pause",
       [this] {
         for (int i = 0; i < 4; ++i) {
           canvas().onRRoBtn();
           wait(0.4f);
         }
       },
       1},
      {"a drag", [this] { run("drag jewel_slot0 100 60\n"); }, 1},
      {"a drag off the bottom", [this] { run("drag jewel_slot0 0 -900\n"); }, 1},
      {"a picker drag on the selected jewel",
       [this] {
         run("call obj_selectPanel.onNextBtn\n");
         canvas().setSelect(&view(0));
         // Through the saturation and value square at the picker's left.
         Object& p = obj("m_colorPicker");
         const Vec2 a = p.worldPoint({-p.size.x / 2 + 60, -60});
         Renderer& r = engine().renderer();
         engine().pointerDown(r.uiToPixels(a));
         for (int i = 1; i <= 12; ++i) {
           engine().pointerMove(r.uiToPixels(a + Vec2{12.0f * i, 8.0f * i}));
           step();
         }
         engine().pointerUp(r.uiToPixels(a + Vec2{144, 96}));
       },
       1},
  };
  for (auto& c : cases) {
    util_ItemInfo::resetData();
    start();
    add();
    wait(1);
    h().clear();
    const std::string before = design();
    c.gesture();
    EXPECT_NE(design(), before) << c.what << ": the gesture changes the design";
    EXPECT_EQ(steps(), c.steps) << c.what;
    while (h().undo()) {
    }
    wait(0.2f);
    EXPECT_EQ(design(), before) << c.what << ": undone";
  }
}

TEST_F(History, KeysAndButtonsUndoAndRedo) {
  add();
  wait(1);
  canvas().onRightBtn();
  const float moved = slot(0).pos.x;
  ASSERT_EQ(moved, 5);
  struct Case {
    const char* line;
    float x;
  } cases[] = {{"key ctrl+z", 0}, {"key ctrl+shift+z", 5}, {"key ctrl+Z", 0},
               {"key ctrl+y", 5}, {"tap onUndoBtn", 0},    {"tap onRedoBtn", 5}};
  for (auto& c : cases) {
    run(std::string(c.line) + "\n");
    step();
    EXPECT_EQ(slot(0).pos.x, c.x) << c.line;
  }
  run("key z\n");
  EXPECT_EQ(slot(0).pos.x, 5) << "z alone is no undo";
}

TEST_F(History, NothingIsUndoneWhilePreviewIsOpen) {
  add();
  wait(1);
  canvas().onLeftBtn();
  main->preview().onPREVIEWBtn();
  run("key ctrl+z\ncall m_obj_tiaraPanel.onUndoBtn\n");
  EXPECT_EQ(slot(0).pos.x, -5);
  main->preview().onswBack();
  main->preview().onBackPREVIEWBtn();
  run("key ctrl+z\n");
  EXPECT_EQ(slot(0).pos.x, 0);
}

TEST_F(History, UndoPutsColoursBackButNeverMovesAPicker) {
  ColorPicker& picker = *panel().m_colorPicker;
  const Color first = util_ItemInfo::g_baseColor1;
  picker.setColor({1, 0, 0, 1});
  panel().doColorPick();
  const Color picked = picker.color();
  ASSERT_EQ(util_ItemInfo::g_baseColor1, picked);
  run("key ctrl+z\n");
  EXPECT_EQ(util_ItemInfo::g_baseColor1, first);
  EXPECT_EQ(panel().m_img_colorBtn1->tint, first) << "the colour button follows the model";
  EXPECT_EQ(canvas().m_img_base1->tint, first) << "the canvas follows the model";
  EXPECT_EQ(picker.color(), picked) << "the picker keeps its colour";
}

TEST_F(History, ClearAndDropOnTheZoneOfferUndoInANoticeThatGoesByItself) {
  for (int i = 0; i < 3; ++i) add();
  wait(1);
  ASSERT_FALSE(visible("m_undoNotice"));
  ASSERT_TRUE(tap("delAllJW"));
  EXPECT_EQ(usedSlots(), 0);
  EXPECT_TRUE(visible("m_undoNotice"));
  EXPECT_FALSE(visible("m_obj_msgPanel")) << "the message panel stays for failures and results";
  ASSERT_TRUE(tap("m_undoNotice/onUndo"));
  EXPECT_EQ(usedSlots(), 3);
  EXPECT_EQ(views(canvas()).size(), 3u);
  EXPECT_FALSE(visible("m_undoNotice"));

  ASSERT_TRUE(tap("delAllJW"));
  canvas().onDellItem(0, nullptr);  // any other edit takes the notice away
  EXPECT_FALSE(visible("m_undoNotice"));
  run("key ctrl+z\n");
  ASSERT_EQ(usedSlots(), 3);

  run("drag jewel_slot2 0 -900\n");
  wait(0.2f);
  EXPECT_EQ(usedSlots(), 2);
  EXPECT_TRUE(visible("m_undoNotice"));
  wait(obj_undoNotice::kShowSeconds);
  EXPECT_FALSE(visible("m_undoNotice"));
  run("key ctrl+z\n");
  EXPECT_EQ(usedSlots(), 3);
  EXPECT_TRUE(util_ItemInfo::g_objsExist[2]) << "the jewel comes back to its slot";
}

TEST_F(History, KeepsTheLastTwoHundredSteps) {
  add();
  for (int i = 0; i < 250; ++i) {
    wait(float(DesignHistory::kPause) + 0.05f);
    canvas().onzoomBtn();
  }
  EXPECT_EQ(steps(), DesignHistory::kDefaultLimit);
  int undone = 0;
  while (h().undo()) ++undone;
  EXPECT_EQ(undone, 200);
  EXPECT_NEAR(slot(0).scale, 1.0f + 50 * 0.02f, 1e-3f);
}

TEST_F(History, ALoadIsOneStepAndAResetForgetsEverything) {
  add();
  add();
  wait(1);
  const std::string before = design();
  saveItemInfo r;
  r.baseID = 10001;
  r.basecolorType = 1;
  r.jitemCnt = 1;
  r.structJewelArr[0].itemID = 100000;
  r.structJewelArr[0].scale = 150000;
  showPanel2(canvas(), r);
  EXPECT_EQ(usedSlots(), 1);
  EXPECT_EQ(steps(), 3u);
  run("key ctrl+z\n");
  EXPECT_EQ(design(), before);
  main->onReset();
  wait(0.5f);  // through the title screen
  engine().loadScene("S_Main");
  step(2);
  EXPECT_FALSE(canvas().history()->canUndo());
  EXPECT_FALSE(canvas().history()->canRedo());
}

}  // namespace
