// Guards against: preview entered in the wrong frame or with the wrong overlay or caption; turns
// that do not wrap at a full circle; a mirror that reverses the visible turning direction or
// shows only at the next turn; scale steps that are clamped or stop early; movement limits off
// by a step; a preview counter that does not settle at 8 or opens the review request more
// than once; leaving preview that keeps the turn, the mirror or a pending return to the
// control-stage frame (EndSwAnmn2), which would then move the editor's design view; a touch,
// drag, key or forwarded button that edits a jewel while preview is open; jewels drawn other
// than the model says after a turned or mirrored preview; a counter that cannot be written and
// nobody is told.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app_test_support.h"
#include "editor/pref_jewelItemPanel.h"
#include "platform/core/DataDir.h"
#include "platform/core/Preferences.h"

using apptest::EditorScreen;

namespace {

class PreviewMode : public EditorScreen {
 protected:
  // Enters preview and dismisses the overlay: the control stage.
  void enterControls() {
    main->preview().onPREVIEWBtn();
    main->preview().onswBack();
  }
  void expectFrame(float x, float y, float s) {
    EXPECT_EQ(main->preview().m_NowPosX, x);
    EXPECT_EQ(main->preview().m_NowPosY, y);
    EXPECT_FLOAT_EQ(main->preview().m_nowSacle, s);
    EXPECT_EQ(view().position, (Vec3{x, y, 0}));
    EXPECT_EQ(view().scale, (Vec3{main->preview().m_nowSacle, main->preview().m_nowSacle, 1}));
  }
  // Direction, in degrees counter-clockwise on the screen, in which the view shows its local +x.
  float screenAngleOfX() {
    const Mat4 m = view().localMatrix();
    const Vec3 o = m.apply({0, 0, 0}), p = m.apply({1, 0, 0});
    return std::atan2(p.y - o.y, p.x - o.x) * 180.0f / float(M_PI);
  }
};

TEST_F(PreviewMode, EnteringShowsTheOverlayThenTheControls) {
  main->preview().onPREVIEWBtn();
  EXPECT_FALSE(visible("m_obj_selectPanel"));
  EXPECT_FALSE(visible("m_moveBtnPanel"));
  EXPECT_FALSE(visible("m_prevBtnPanel"));
  for (const char* shown : {"m_swBack", "m_swBack2", "m_swBack3", "m_swBackWord1"})
    EXPECT_TRUE(visible(shown)) << shown;
  EXPECT_TRUE(main->m_Indicatorcc->activeInHierarchy());
  EXPECT_FALSE(visible("m_swBackWord2"));
  expectFrame(0, 200, 0.72f);

  ASSERT_TRUE(tap("m_swBack"));
  for (const char* hidden : {"m_swBack", "m_swBack2", "m_swBack3", "m_swBackWord1", "m_swBackWord2"})
    EXPECT_FALSE(visible(hidden)) << hidden;
  EXPECT_TRUE(visible("m_prevBtnPanel"));
  EXPECT_TRUE(main->m_Indicatorcc->activeInHierarchy());
  expectFrame(0, 200, 0.6f);
}

TEST_F(PreviewMode, APickedDesignShowsItsOwnCaptionAndTheTutorialHidesTheHint) {
  util_SaveData::g_TtrEnd = 0;
  main->preview().onPREVIEWBtn2();
  EXPECT_TRUE(visible("m_swBackWord2"));
  EXPECT_FALSE(visible("m_swBackWord1"));
  EXPECT_FALSE(visible("m_swBack3"));
}

TEST_F(PreviewMode, TurnsWrapAfterAFullCircle) {
  struct Case {
    const char* op;
    std::function<void()> press;
    float step;
  } cases[] = {{"onActionRo1", [&] { main->preview().onActionRo1(); }, -5},
               {"onActionRo2", [&] { main->preview().onActionRo2(); }, 5}};
  for (const Case& c : cases) {
    enterControls();
    for (int k = 1; k <= 71; ++k) {
      c.press();
      ASSERT_EQ(main->preview().m_rotate, c.step * float(k)) << c.op << " press " << k;
      ASSERT_EQ(view().euler, (Vec3{0, 0, main->preview().m_rotate}));
    }
    c.press();
    EXPECT_EQ(main->preview().m_rotate, 0) << c.op << ": the 72nd press wraps";
    c.press();
    main->preview().onActionRo0();
    EXPECT_EQ(main->preview().m_rotate, 0);
    EXPECT_EQ(view().euler, (Vec3{0, 0, 0}));
    main->preview().onBackPREVIEWBtn();
  }
}

TEST_F(PreviewMode, TheMirrorKeepsTheVisibleTurningDirection) {
  enterControls();
  main->preview().onActionRo2();
  main->preview().onActionRo2();
  const float plainTurn = screenAngleOfX();
  EXPECT_NEAR(plainTurn, 10, 1e-3);

  main->preview().onActionRo0();
  main->preview().onActionHanntenn();
  EXPECT_EQ(view().euler, (Vec3{0, 180, 0})) << "the mirror shows at once";
  const float mirroredUpright = screenAngleOfX();
  EXPECT_NEAR(std::fabs(mirroredUpright), 180, 1e-3);
  main->preview().onActionRo2();
  main->preview().onActionRo2();
  EXPECT_EQ(main->preview().m_rotate, 10);
  EXPECT_EQ(view().euler, (Vec3{0, 180, -10}));
  // Turned counter-clockwise by 10 degrees from the mirrored upright picture, as without it.
  EXPECT_NEAR(std::remainder(screenAngleOfX() - mirroredUpright, 360.0f), 10, 1e-3);

  main->preview().onActionRo0();
  EXPECT_EQ(view().euler, (Vec3{0, 180, 0})) << "upright keeps the mirror";
  main->preview().onActionHanntenn();
  EXPECT_EQ(main->preview().m_hantennVal, 1);
  EXPECT_EQ(main->preview().m_hantennVal2, 0);

  // Leaving preview forgets both the mirror and the turn.
  main->preview().onActionHanntenn();
  main->preview().onActionRo2();
  main->preview().onBackPREVIEWBtn();
  EXPECT_EQ(view().euler, (Vec3{0, 0, 0}));
  EXPECT_EQ(main->preview().m_rotate, 0);
  EXPECT_EQ(main->preview().m_hantennVal, 1);
  enterControls();
  main->preview().onActionRo2();
  EXPECT_EQ(view().euler, (Vec3{0, 0, 5}));
}

TEST_F(PreviewMode, TheRenderedDesignTurnsTheSameWayWithAndWithoutTheMirror) {
  // One jewel right of the centre; where it lands on screen shows the mirror and the turn.
  main->m_obj_tiaraPanel->addJewel(100000, 1, 1, {1, 0, 0, 1});
  pref_jewelItemPanel* jewel = main->m_obj_tiaraPanel->selected();
  ASSERT_NE(jewel, nullptr);
  jewel->object().position = {400, 0, 0};
  jewel->setWaku(false);
  struct Case {
    bool mirror;
    int quarterTurns;  // of 18 presses of onActionRo2, 90 degrees counter-clockwise each
    Vec2 direction;    // where the jewel must appear from the centre, y up
  } cases[] = {{false, 0, {1, 0}}, {true, 0, {-1, 0}}, {false, 1, {0, 1}}, {true, 1, {0, -1}}};
  for (const Case& c : cases) {
    enterControls();
    if (c.mirror) main->preview().onActionHanntenn();
    for (int i = 0; i < 18 * c.quarterTurns; ++i) main->preview().onActionRo2();
    // The pixels the jewel changes, against the same frame without it.
    auto frame = [&] {
      engine_->render();
      return engine_->renderer().readPixels();
    };
    SDL_Surface* with = frame();
    jewel->object().setActive(false);
    SDL_Surface* without = frame();
    jewel->object().setActive(true);
    ASSERT_TRUE(with && without);
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < with->h; ++y)
      for (int x = 0; x < with->w; ++x) {
        const auto* a = static_cast<const uint8_t*>(with->pixels) + y * with->pitch + x * 4;
        const auto* b = static_cast<const uint8_t*>(without->pixels) + y * without->pitch + x * 4;
        if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) sx += x, sy += y, ++n;
      }
    SDL_FreeSurface(with);
    SDL_FreeSurface(without);
    ASSERT_GT(n, 0) << "the jewel is drawn";
    const Vec2 centre = engine_->renderer().uiToPixels({view().position.x, view().position.y});
    const float dx = float(sx / n) - centre.x, dy = centre.y - float(sy / n);
    const float len = std::sqrt(dx * dx + dy * dy);
    EXPECT_GT(len, 40) << "mirror " << c.mirror << " turns " << c.quarterTurns;
    EXPECT_GT((dx * c.direction.x + dy * c.direction.y) / len, 0.95f)
        << "mirror " << c.mirror << " turns " << c.quarterTurns << ": at (" << dx << ", " << dy << ")";
    main->preview().onBackPREVIEWBtn();
  }
}

TEST_F(PreviewMode, ScaleStepsStopOneStepPastTheirLimits) {
  struct Case {
    const char* op;
    std::function<void()> press;
    int steps;
    float last;
  } cases[] = {{"onActionZoom", [&] { main->preview().onActionZoom(); }, 21, 1.23f},
               {"onActionPann", [&] { main->preview().onActionPann(); }, 13, 0.21f}};
  for (const Case& c : cases) {
    enterControls();
    int changes = 0;
    for (int i = 0; i < 40; ++i) {
      const float before = main->preview().m_nowSacle;
      c.press();
      changes += main->preview().m_nowSacle != before;
    }
    EXPECT_EQ(changes, c.steps) << c.op;
    EXPECT_NEAR(main->preview().m_nowSacle, c.last, 0.001) << c.op;
    EXPECT_EQ(view().scale, (Vec3{main->preview().m_nowSacle, main->preview().m_nowSacle, 1})) << c.op;
    main->preview().onBackPREVIEWBtn();
  }
}

TEST_F(PreviewMode, MovesStopExactlyOnTheirLimits) {
  struct Case {
    const char* op;
    std::function<void()> press;
    int steps;
    Vec2 end;
  } cases[] = {{"onActionUp", [&] { main->preview().onActionUp(); }, 240, {0, 1400}},
               {"onActionDown", [&] { main->preview().onActionDown(); }, 160, {0, -600}},
               {"onActionLeft", [&] { main->preview().onActionLeft(); }, 100, {-500, 200}},
               {"onActionRight", [&] { main->preview().onActionRight(); }, 100, {500, 200}}};
  for (const Case& c : cases) {
    enterControls();
    int changes = 0;
    for (int i = 0; i < 400; ++i) {
      const Vec3 before = view().position;
      c.press();
      changes += !(view().position == before);
    }
    EXPECT_EQ(changes, c.steps) << c.op;
    EXPECT_EQ(view().position, (Vec3{c.end.x, c.end.y, 0})) << c.op;
    EXPECT_FLOAT_EQ(main->preview().m_nowSacle, 0.6f) << c.op;
    main->preview().onBackPREVIEWBtn();
  }
}

TEST_F(PreviewMode, TheCounterSettlesAtEightAndAsksForAReviewOnce) {
  int reviews = 0;
  for (int exit = 1; exit <= 10; ++exit) {
    enterControls();
    main->preview().onActionZoom();
    main->preview().onActionUp();
    ASSERT_TRUE(tap("onBackPREVIEWBtn"));
    if (visible("m_obj_reviewPanel")) {
      ++reviews;
      EXPECT_EQ(exit, 5) << "the review request opens on the fifth exit";
      ASSERT_TRUE(tap("m_obj_reviewPanel/onCancel"));
    }
    // The counter is flushed at once: read it back from the file.
    Preferences stored;
    ASSERT_TRUE(stored.open(DataDir(tmp.path())));
    EXPECT_EQ(stored.getInt(go_Main::KEY_PreViewCnt), std::min(exit, 8)) << "exit " << exit;
    EXPECT_TRUE(visible("m_obj_selectPanel"));
    EXPECT_FALSE(visible("m_prevBtnPanel"));
    EXPECT_FALSE(main->m_Indicatorcc->activeInHierarchy());
    expectFrame(0, 580, 0.6f);
  }
  EXPECT_EQ(reviews, 1);
}

TEST_F(PreviewMode, ACounterThatCannotBeWrittenIsLoggedAndShown) {
  enterControls();
  DataDir::setFaultHook(
      [](std::string_view, std::string_view name) { return name.find("prefs") == std::string_view::npos; });
  ASSERT_TRUE(tap("onBackPREVIEWBtn"));
  DataDir::setFaultHook({});
  EXPECT_FALSE(engine().storageProblem().empty());
  ASSERT_TRUE(main->m_obj_msgPanel->object().activeSelf()) << "the message panel says it";
  EXPECT_EQ(main->m_obj_msgPanel->m_expText->text(), engine().storageProblem());
  EXPECT_TRUE(visible("m_obj_selectPanel")) << "preview is left all the same";
}

TEST_F(PreviewMode, AnAnimationEndReturnsToTheControlFrameUnlessPreviewWasLeft) {
  enterControls();
  main->preview().onActionZoom();
  main->preview().onActionLeft();
  main->preview().onActionRo2();
  main->preview().onAction();
  EXPECT_FALSE(visible("m_prevBtnPanel"));
  main->preview().onEndSwAnmn();
  EXPECT_TRUE(visible("m_prevBtnPanel"));
  wait(0.2f);
  EXPECT_EQ(main->preview().m_NowPosX, -5) << "not before 0.3 s";
  wait(0.2f);
  expectFrame(0, 200, 0.6f);
  EXPECT_EQ(main->preview().m_rotate, 5) << "the turn stays";

  main->preview().onEndSwAnmn();
  wait(0.1f);
  main->preview().onBackPREVIEWBtn();
  wait(0.5f);
  expectFrame(0, 580, 0.6f);
}

TEST_F(PreviewMode, TheHideToggleSwapsTheControlsForTheirRestoreButton) {
  enterControls();
  ASSERT_TRUE(tap("onHidePrevItem1"));
  EXPECT_FALSE(visible("m_hidePanel"));
  EXPECT_TRUE(visible("m_hideItemBtn2"));
  ASSERT_TRUE(tap("m_hideItemBtn2"));
  EXPECT_TRUE(visible("m_hidePanel"));
  EXPECT_FALSE(visible("m_hideItemBtn2"));
}

TEST_F(PreviewMode, NoGestureOrKeyEditsAJewelAndTheDesignComesBackAsTheModelSays) {
  obj_tiaraPanel& c = *main->m_obj_tiaraPanel;
  c.addJewel(100002, 1, 1.5f, {1, 0.4f, 0.4f, 1});
  c.selected()->onRRoBtn();
  c.addJewel(100000, 1, 1.0f, {0.4f, 0.4f, 1, 1});
  c.selected()->object().position = {300, 150, 0};
  c.selected()->onRRoBtn();
  c.addJewel(100003, 1, 1.0f, {1, 1, 1, 1});
  c.onDelBtn();  // the views come back from the model a tenth of a second later, inside preview
  auto model = [&] {
    out_.str("");
    run("print model");
    return printed();
  };
  const std::string before = model();
  enterControls();
  main->preview().onActionHanntenn();
  for (int i = 0; i < 7; ++i) main->preview().onActionRo2();
  wait(0.2f);
  Object& jewel = obj("jewel_slot0");
  const Vec2 at = engine_->renderer().uiToPixels(jewel.worldCentre());
  struct Case {
    const char* what;
    std::function<void()> gesture;
  } cases[] = {
      {"tap", [&] { engine_->pointerDown(at), engine_->pointerUp(at); }},
      {"drag off the bottom",
       [&] {
         engine_->pointerDown(at);
         for (int i = 1; i <= 10; ++i) engine_->pointerMove({at.x, at.y + 80.0f * i}), step();
         engine_->pointerUp({at.x, at.y + 800});
       }},
      {"keys", [&] { run("key Delete\nkey Backspace\nkey Left\nkey Up\nkey +\nkey -\nkey [\nkey ]"); }},
      {"move buttons",
       [&] {
         for (const char* op : {"onzoomBtn", "onpannBtn", "onupBtn", "ondownBtn", "onLeftBtn", "onRightBtn", "onLRoBtn",
                                "onRRoBtn", "onDelBtn"})
           run(std::string("call m_obj_tiaraPanel.") + op);
         c.doColor({0, 1, 0, 1});
         c.setSelect(jewel.get<pref_jewelItemPanel>());
       }},
  };
  for (const Case& k : cases) {
    k.gesture();
    wait(0.2f);
    EXPECT_EQ(model(), before) << k.what;
    EXPECT_EQ(c.selected(), nullptr) << k.what;
    EXPECT_FALSE(visible("m_moveBtnPanel")) << k.what;
  }
  main->preview().onBackPREVIEWBtn();
  step();
  auto frame = [&] {
    engine_->render();
    SDL_Surface* s = engine_->renderer().readPixels();
    std::string bytes(static_cast<const char*>(s->pixels), size_t(s->pitch) * size_t(s->h));
    SDL_FreeSurface(s);
    return bytes;
  };
  const std::string shown = frame();
  // The same model drawn afresh in the editor's frame.
  c.delAllJWSub2();
  c.showPanel();
  step();
  EXPECT_TRUE(shown == frame()) << "after preview every jewel is drawn as the model says";
  EXPECT_EQ(model(), before);
}

}  // namespace
