// Guards against: the palette, the jewel limit and the shared count text failing in the real
// app (the fill example, on a first use); a jewel dragged off the bottom not being deleted, the rebuild after
// it missing views, leaving one selected or leaving the move buttons out, and the freed slot
// not being reused.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "AppRunner.h"

namespace {
std::string readExample(const std::string& name) {
  std::ifstream in(std::string(LUMITROVE_SOURCE_DIR) + "/assets/examples/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
std::set<int> slots(const Json& model) {
  std::set<int> s;
  for (auto& j : model["jewels"]) s.insert(j["slot"].get<int>());
  return s;
}
}  // namespace

TEST(Editor, FillExamplePlacesOneHundredJewelsAndRefusesTheNext) {
  AppRunner app("editor-fill", AppRunner::Install::FirstUse);
  const std::string script = readExample("fill_100.txt");
  ASSERT_FALSE(script.empty());
  auto r = app.run(script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u) << r.out;
  const Json& model = r.lines[0];
  EXPECT_EQ(model["baseID"], 10001);
  EXPECT_EQ(model["m_nowItemCnt"], 100);
  std::set<int> all;
  for (int i = 0; i < 100; ++i) all.insert(i);
  EXPECT_EQ(slots(model), all);
  EXPECT_EQ(r.lines[1]["text"], "100 / 100");
}

TEST(Editor, DraggingAJewelOffTheBottomDeletesItAndTheRestAreRebuilt) {
  AppRunner app("editor-drag-delete");
  std::ostringstream s;
  s << "wait 0.2\ntap onStart\nwait 0.5\ncall obj_selectPanel.onNextBtn\n";
  // Spread the jewels over the tiara so each can be grabbed at its centre.
  for (int i = 0; i < 100; ++i)
    s << "tap jewel_100000\ndrag jewel_slot" << i << " " << (-405 + (i % 10) * 90) << " " << (250 - (i / 10) * 60)
      << "\n";
  s << "tap jewel_slot42\n"  // selected, so the deletion must also clear the selection
    << "drag jewel_slot42 0 -1500\n"
    << "print model\nprint visible m_moveBtnPanel\nprint text m_cntText\nwait 0.1\n";
  for (int i = 0; i < 100; ++i)
    if (i != 42) s << "print visible jewel_slot" << i << "/m_waku\n";
  s << "tap jewel_100000\nprint model\n";
  auto r = app.run(s.str());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 3u + 99u + 1u) << r.out;
  EXPECT_EQ(r.lines[0]["m_nowItemCnt"], 99);
  EXPECT_EQ(slots(r.lines[0]).count(42), 0u);
  EXPECT_EQ(r.lines[1]["visible"], false);
  EXPECT_EQ(r.lines[2]["text"], "99 / 100");
  for (size_t i = 3; i < 3 + 99; ++i) EXPECT_EQ(r.lines[i]["visible"], false) << r.lines[i]["name"];
  const Json& after = r.lines.back();
  EXPECT_EQ(after["m_nowItemCnt"], 100);
  for (auto& j : after["jewels"]) {
    if (j["slot"] == 42) {
      EXPECT_EQ(j["pos"], Json::array({0.0, 0.0})) << "the new jewel took the freed slot";
    }
  }
  EXPECT_EQ(slots(after).count(42), 1u);
}
