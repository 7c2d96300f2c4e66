// Guards against: the tutorial not being completable by presses where its pointer points on a
// first launch (a step control that does not lie over its real control, or a step that does not
// hand on), and its end not
// reaching the editor by itself with the tutorial recorded and an empty design.
#include <gtest/gtest.h>

#include "AppRunner.h"

TEST(Tutorial, SixPressesOnAFreshInstallEndInTheEditorWithAnEmptyDesign) {
  AppRunner app("tutorial-six-taps", AppRunner::Install::FirstUse);
  std::string script = "wait 0.2\ntap onStart\nwait 0.5\n";
  // A finger presses where the pointer points: the real controls, under the step controls.
  for (const char* at : {"base_10001", "m_nextBtn", "jewel_100000", "m_previewBtn", "m_swBack", "m_ttrBtn6"})
    script += std::string("press ") + at + "\nwait 0.1\n";
  script += "wait 0.3\nprint scene\nprint prefs\nprint model\nprint visible m_obj_ttrPanel\n";
  auto r = app.run(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 4u) << r.out;
  EXPECT_EQ(r.lines[0]["scene"], "S_Main");
  EXPECT_EQ(r.lines[1]["strKeyTtrEnd"], 2);
  EXPECT_EQ(r.lines[2]["baseID"], 10000);
  EXPECT_TRUE(r.lines[2]["jewels"].empty());
  EXPECT_EQ(r.lines[2]["m_nowItemCnt"], 0);
  EXPECT_EQ(r.lines[3]["visible"], false);
}
