// Guards against: a kept file written before the start-up question is answered (wiping the
// design it holds), holding the background, written long after a change or not at all;
// the question asked during the tutorial, twice in one process, or for a file that holds the
// design already shown; a reset or the tutorial's end leaving the file behind; a kept file
// that cannot be read taking the editor down.
#include "editor/obj_backColorPanel.h"
#include "editor/obj_selectPanel.h"
#include "storage/obj_autoSave.h"
#include "tests/support/AppScreen.h"

namespace {

class AutoSaveRules : public lumitest::AppScreen {
 protected:
  AutoSaveRules() : AppScreen({.tutorial = 2}) {}
  obj_selectPanel& panel() { return *engine_->root().child("m_obj_selectPanel")->get<obj_selectPanel>(); }
  bool kept() { return engine_->dataDir().exists(obj_autoSave::FILENAME_AUTOSAVE); }
  std::string keptText() { return engine_->dataDir().readText(obj_autoSave::FILENAME_AUTOSAVE).value(); }
  // A restart of the app on the same data directory, in a new process.
  void restart(int32_t tutorial = 2) {
    options().tutorial = tutorial;
    start(true);
    step(2);
  }
};

TEST_F(AutoSaveRules, WrittenASecondAfterAChangeWithoutTheBackground) {
  step(2);
  EXPECT_FALSE(kept()) << "no change, no file";
  panel().doSelect(100000, 10, 1, 1.0f);
  wait(0.5f);
  EXPECT_FALSE(kept()) << "not at once";
  wait(0.6f);
  ASSERT_TRUE(kept());
  const std::string first = keptText();
  EXPECT_EQ(obj_autoSave::parse(first).value().jitemCnt, 1);
  component<obj_backColorPanel>().doSelectItem(110003);
  wait(1.1f);
  EXPECT_EQ(keptText(), first) << "the background is not kept";
}

TEST_F(AutoSaveRules, AskedOncePerProcessAfterStartUpAndNeverInTheTutorial) {
  panel().doSelect(100000, 10, 1, 1.0f);
  wait(1.1f);
  const std::string text = keptText();
  restart(0);
  EXPECT_FALSE(visible("m_restorePanel")) << "not during the tutorial";
  EXPECT_EQ(keptText(), text) << "nor overwritten by it";

  restart();
  EXPECT_TRUE(visible("m_restorePanel"));
  wait(2);
  EXPECT_EQ(keptText(), text) << "left alone until answered";
  ASSERT_TRUE(tap("m_restorePanel/onYes"));
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 1);
  EXPECT_FALSE(visible("m_prevBtnPanel"));
  main->onReset();
  EXPECT_FALSE(kept()) << "a reset deletes it";
  step(2);
  engine().loadScene("S_Main");
  step(2);
  EXPECT_FALSE(visible("m_restorePanel"));
}

TEST_F(AutoSaveRules, TheTutorialsEndDeletesItAndAnUnreadableFileIsIgnored) {
  panel().doSelect(100000, 10, 1, 1.0f);
  wait(1.1f);
  ASSERT_TRUE(kept());
  restart(0);
  run("call obj_ttrPanel.onBtn6\n");
  EXPECT_FALSE(kept());

  ASSERT_TRUE(engine().dataDir().writeText(obj_autoSave::FILENAME_AUTOSAVE, "{\"baseID\":"));
  restart();
  EXPECT_FALSE(visible("m_restorePanel"));
  EXPECT_FALSE(visible("m_obj_msgPanel"));
  panel().doSelect(100000, 10, 1, 1.0f);
  wait(1.1f);
  EXPECT_TRUE(obj_autoSave::parse(keptText())) << "the next change writes a good file";
}

}  // namespace
