// Guards against: the first start without sound or without the tutorial; the sound switch not
// surviving a reset; a finished tutorial opening again or needing a tap; the reset keeping the
// old design or reloading the save data; panels that start visible; the canvas scaler matching
// the wrong side; the links going to the wrong pages.
#include "AppFixture.h"
#include "app/go_Main.h"
#include "app/go_Start.h"

class Scenes : public AppFixture {};

TEST_F(Scenes, FirstStartHasSoundOnTheTutorialAndTheCautionMark) {
  run("tap onStart");
  step(2);
  ASSERT_EQ(engine_->sceneName(), "S_Main");
  EXPECT_FLOAT_EQ(engine_->audio().masterDb(), 0);
  EXPECT_TRUE(visible("onSoundOff"));
  EXPECT_FALSE(visible("onSoundOn"));
  EXPECT_TRUE(visible("m_obj_ttrPanel"));
  EXPECT_TRUE(visible("m_cautionImg"));
  EXPECT_TRUE(visible("m_obj_selectPanel"));
  for (const char* hidden : {"m_obj_msgPanel", "m_uploadTimeKakuninPanel", "m_obj_gamePanel", "m_obj_reviewPanel",
                             "m_newVarAppPael", "m_obj_backColorPanel", "m_prevBtnPanel", "m_swBack", "m_swBack2",
                             "m_swBack3", "m_obj_albumImg", "m_indecator", "/m_Indicatorcc"})
    EXPECT_FALSE(visible(hidden)) << hidden;
}

TEST_F(Scenes, SoundOffSurvivesAResetAndIsWrittenWithoutAFlush) {
  run("tap onStart");
  step(2);
  run("call obj_ttrPanel.hidePanel\ntap onSoundOff");
  EXPECT_FLOAT_EQ(engine_->audio().masterDb(), -80);
  EXPECT_EQ(engine_->prefs().getInt("strKey_SoundON", 1), 0);
  run("call go_Main.onReset");
  step(2);
  ASSERT_EQ(engine_->sceneName(), "S_Start");
  run("tap onStart");
  step(2);
  EXPECT_FLOAT_EQ(engine_->audio().masterDb(), -80);
  EXPECT_TRUE(visible("onSoundOn"));
  EXPECT_FALSE(visible("onSoundOff"));
  run("call obj_ttrPanel.hidePanel\ntap onSoundOn");
  EXPECT_FLOAT_EQ(engine_->audio().masterDb(), 0);
}

TEST_F(Scenes, AFinishedTutorialMovesOnToTheEditorByItself) {
  engine_->prefs().setInt("strKeyTtrEnd", 1);
  engine_->prefs().setInt("var_01_CautionShow", 3);
  start("S_Start", 540, 960, true);  // a restart with the state just written
  EXPECT_EQ(engine_->prefs().getInt("strKeyTtrEnd"), 2);
  EXPECT_EQ(util_SaveData::g_TtrEnd, 2);
  EXPECT_EQ(engine_->sceneName(), "S_Start");
  wait(0.15f);
  ASSERT_EQ(engine_->sceneName(), "S_Main");
  step(2);
  EXPECT_FALSE(visible("m_obj_ttrPanel"));
  EXPECT_FALSE(visible("m_cautionImg"));  // the gallery was opened before
}

TEST_F(Scenes, ResetClearsTheDesignAndPassesThroughTheTitleScreen) {
  run("tap onStart");
  step(2);
  util_ItemInfo::g_baseID = 10005;
  util_ItemInfo::g_objsExist[3] = true;
  util_ItemInfo::m_nowItemCnt = 1;
  ASSERT_EQ(util_SaveData::g_isStart, 1);
  run("call go_Main.onReset");
  step(2);
  EXPECT_EQ(engine_->sceneName(), "S_Start");
  EXPECT_EQ(util_ItemInfo::g_baseID, 10000);
  EXPECT_FALSE(util_ItemInfo::g_objsExist[3]);
  EXPECT_EQ(util_SaveData::g_isStart, 1) << "the save data is set up once per process";
  run("tap onStart");
  step(2);
  run("print text m_cntText");
  EXPECT_NE(out_.str().find("\"0 / 100\""), std::string::npos) << out_.str();
}

TEST_F(Scenes, LinksOpenTheirPages) {
  const Settings& s = Settings::active();
  struct Case {
    const char* tap;
    std::string url;
  } title[] = {{"onAppLing1", s.sibling("Pebblefern")},
               {"onAppLing2", s.sibling("Mossquill")},
               {"onAppLing4", s.sibling("Ironwisp")}};
  for (auto& c : title) {
    run(std::string("tap ") + c.tap);
    EXPECT_EQ(engine_->urls().opened().back(), c.url) << c.tap;
  }
  run("tap onStart");
  step(2);
  run("call go_Main.onAppReview");
  EXPECT_EQ(engine_->urls().opened().back(), s.reviewUrl);
  // The random sibling link goes to one of two pages, both often enough.
  std::map<std::string, int> seen;
  for (int i = 0; i < 400; ++i) {
    run("call go_Main.onAppLing");
    ++seen[engine_->urls().opened().back()];
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_GT(seen[s.sibling("Pebblefern")], 120);
  EXPECT_GT(seen[s.sibling("Glimmerock")], 120);
}

TEST_F(Scenes, CanvasScalerMatchesHeightOnlyOnScreensWiderThanNineBySixteen) {
  struct Case {
    int w, h;
    float match;
  } cases[] = {{1080, 1920, 0}, {1536, 2048, 1}, {540, 1170, 0}};
  for (auto& c : cases) {
    start("S_Start", c.w, c.h);
    EXPECT_FLOAT_EQ(engine_->renderer().scaler().match, c.match) << c.w << "x" << c.h;
  }
}

TEST_F(Scenes, LeavingTheTitleScreenAbandonsTheRegistration) {
  // The closed port answers at once, but the tap comes in the same frame as the request.
  run("tap onStart");
  EXPECT_EQ(util_Net::g_isStart, 0);
  step(3);
  EXPECT_EQ(engine_->sceneName(), "S_Main");
  EXPECT_EQ(util_Net::g_isStart, 0) << "the answer of an abandoned registration is never processed";
}
