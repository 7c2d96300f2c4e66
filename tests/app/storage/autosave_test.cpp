// Guards against: a kept file written before the start-up question is answered (wiping the
// design it holds), holding the background, written long after a change or not at all;
// the last edits missing when the app ends right after them (no write on leaving); the
// question asked during the tutorial, twice in one process, or for a file that holds the
// design already shown; the reset throwing the design away for good (deleting the file, no
// question at the next start); the tutorial's end leaving the file behind; a kept file that
// cannot be read taking the editor down, or overwritten without a copy and without a word.
#include <filesystem>
#include <string>
#include <vector>

#include "app/go_Main.h"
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

TEST_F(AutoSaveRules, AskedOncePerProcessAndAfterAResetButNeverInTheTutorial) {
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
  wait(1.1f);
  const std::string restored = keptText();

  // The house icon: the design stays in the file, and the next editor start offers it back.
  panel().doSelect(100001, 10, 1, 1.0f);
  engine().prefs().setInt(util_SaveData::KEY_KeyTtrEnd, 2);  // as the title screen reads it
  main->onReset();
  ASSERT_TRUE(kept()) << "the reset keeps the last design";
  const std::string last = keptText();
  EXPECT_NE(last, restored) << "with the edit made just before the reset";
  EXPECT_EQ(obj_autoSave::parse(last).value().jitemCnt, 2);
  step(2);
  engine().loadScene("S_Main");
  step(3);
  main = engine().root().get<go_Main>();
  EXPECT_TRUE(visible("m_restorePanel")) << "the next editor start asks";
  ASSERT_TRUE(tap("m_restorePanel/onYes"));
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 2);
}

TEST_F(AutoSaveRules, LeavingWritesTheLastEditAtOnce) {
  panel().doSelect(100000, 10, 1, 1.0f);
  panel().doSelect(100001, 10, 1, 1.0f);
  wait(1.1f);
  ASSERT_EQ(obj_autoSave::parse(keptText()).value().jitemCnt, 2);
  canvas().onDelBtn();  // then the window closes, or SIGTERM comes, before the timer
  engine().leaving();
  EXPECT_EQ(obj_autoSave::parse(keptText()).value().jitemCnt, 1) << "the deleted jewel stays deleted";
}

TEST_F(AutoSaveRules, TheTutorialsEndDeletesItAndAnUnreadableFileIsCopiedAsideAndTold) {
  panel().doSelect(100000, 10, 1, 1.0f);
  wait(1.1f);
  ASSERT_TRUE(kept());
  restart(0);
  run("call obj_ttrPanel.onBtn6\n");
  EXPECT_FALSE(kept());

  // A file that cannot be read is copied aside before anything writes over it, and the user
  // is told.
  const std::string broken = "{\"baseID\":";
  ASSERT_TRUE(engine().dataDir().writeText(obj_autoSave::FILENAME_AUTOSAVE, broken));
  const std::string bytes = tmp.read(obj_autoSave::FILENAME_AUTOSAVE);
  restart();
  EXPECT_FALSE(visible("m_restorePanel"));
  ASSERT_TRUE(visible("m_obj_msgPanel"));
  EXPECT_EQ(main->m_obj_msgPanel->m_expText->text(), obj_autoSave::kUnreadableText);
  std::vector<std::string> copies;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    if (e.path().filename().string().rfind(std::string(obj_autoSave::FILENAME_AUTOSAVE) + ".kept-", 0) == 0)
      copies.push_back(e.path().filename().string());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(tmp.read(copies[0]), bytes);
  panel().doSelect(100000, 10, 1, 1.0f);
  wait(1.1f);
  EXPECT_TRUE(obj_autoSave::parse(keptText())) << "the next change writes a good file";
}

}  // namespace
