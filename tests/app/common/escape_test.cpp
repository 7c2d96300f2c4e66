// Guards against: Escape leaving a panel or question open that its close or No button would
// close, closing one beneath the topmost, or answering a question Yes.
#include <gtest/gtest.h>

#include <functional>

#include "common/panels/obj_msgPanel.h"
#include "tests/support/AppScreen.h"

namespace {

class Escape : public lumitest::AppScreen {};

TEST_F(Escape, ClosesTheTopmostPanelOrQuestionAsItsCloseOrNoButton) {
  struct Case {
    const char* panel;
    std::function<void()> open;
  } cases[] = {
      {"m_obj_msgPanel", [&] { main->m_obj_msgPanel->openPanl("hello"); }},
      {"m_saveKakuninPanel", [&] { run("call go_Main.onSave"); }},
      {"m_obj_backColorPanel", [&] { run("call go_Main.onBackcolor"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    c.open();
    run("wait 0.2");
    ASSERT_TRUE(visible(c.panel));
    run("key Escape\nwait 0.2");
    EXPECT_FALSE(visible(c.panel));
  }
  EXPECT_FALSE(visible("m_obj_msgPanel")) << "a No to saving says nothing";

  // Stacked: the message over the background panel goes first, then the panel.
  run("call go_Main.onBackcolor\nwait 0.2");
  main->m_obj_msgPanel->openPanl("hello");
  run("wait 0.2\nkey Escape\nwait 0.2");
  EXPECT_FALSE(visible("m_obj_msgPanel"));
  EXPECT_TRUE(visible("m_obj_backColorPanel"));
  run("key Escape\nwait 0.2");
  EXPECT_FALSE(visible("m_obj_backColorPanel"));
}

}  // namespace
