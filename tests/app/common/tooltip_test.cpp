// Guards against: a tool-bar icon with no words for its action under a resting mouse, a tooltip
// that stays after the mouse leaves or presses, or one placed off the screen.
#include <gtest/gtest.h>

#include "platform/Object.h"
#include "tests/support/AppScreen.h"

namespace {

class Tooltips : public lumitest::AppScreen {};

TEST_F(Tooltips, EachToolBarIconNamesItsActionWhileTheMouseRestsOnIt) {
  const Vec2 away = engine().renderer().uiToPixels({0, 0});
  int named = 0;
  for (auto& icon : obj("topBar").children()) {
    if (!icon->activeInHierarchy()) continue;
    SCOPED_TRACE(icon->name);
    const Vec2 at = engine().renderer().uiToPixels(icon->worldCentre());
    engine().pointerMove(at);
    step(1);
    EXPECT_FALSE(engine().input().tooltipShown().empty());
    Object* tip = engine().root().child("tooltip");
    ASSERT_NE(tip, nullptr);
    const Vec2 c = engine().renderer().uiToPixels(tip->worldCentre());
    const float halfW = tip->size.x * engine().renderer().pixelsPerUnit() / 2;
    EXPECT_TRUE(c.x - halfW >= 0 && c.x + halfW <= 540 && c.y > at.y) << "below the icon, on the screen";
    ++named;
    engine().pointerMove(away);
    step(1);
    EXPECT_EQ(engine().input().tooltipShown(), "");
  }
  EXPECT_GE(named, 10);
  // A press takes the tooltip away.
  const Vec2 save = engine().renderer().uiToPixels(obj("topBar/onSave").worldCentre());
  engine().pointerMove(save);
  EXPECT_EQ(engine().input().tooltipShown(), "Save");
  ASSERT_TRUE(engine().screenshot(tmp.file("tooltip.png")));
  engine().pointerDown(save);
  EXPECT_EQ(engine().input().tooltipShown(), "");
}

}  // namespace
