// Guards against: a turn button whose arrow shows the opposite way to the turn it makes, on the
// jewel's move panel and on the preview panel. Both are read from rendered pixels: the arrow's
// sense from the drawn icon, the turn from where a lopsided jewel's picture moves on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_test_support.h"
#include "editor/pref_jewelItemPanel.h"
#include "tests/support/Pixels.h"

using apptest::EditorScreen;
using lumitest::arrowSense;
using lumitest::inkAngle;
using lumitest::inkOf;
using lumitest::InkPoint;

namespace {

class TurnArrows : public EditorScreen {
 protected:
  InkPoint centreOf(Object& o) {
    const Vec2 p = engine_->renderer().uiToPixels(o.worldCentre());
    return {p.x, p.y};
  }
  int drawnArrow(const std::string& button) {
    Object& icon = obj(button + "/icon");
    return arrowSense(inkOf(*engine_, icon), centreOf(icon));
  }
  // +1 when `turn` turns the jewel counter-clockwise on the screen, -1 clockwise.
  int drawnTurn(pref_jewelItemPanel& jewel, const std::function<void()>& turn) {
    Object& o = jewel.object();
    const float before = inkAngle(inkOf(*engine_, o), centreOf(o));
    for (int i = 0; i < 9; ++i) turn();  // 45 degrees
    const float after = inkAngle(inkOf(*engine_, o), centreOf(o));
    float d = std::remainder(after - before, 360.0f);
    EXPECT_GT(std::fabs(d), 20) << "the jewel's picture moved on the screen";
    return d > 0 ? +1 : -1;
  }
};

TEST_F(TurnArrows, EachArrowShowsTheWayItsButtonTurnsTheDesign) {
  // The pear is heavier at one end, so its picture's centroid shows the turn.
  main->m_obj_tiaraPanel->addJewel(100002, 1, 2.0f, {1, 1, 1, 1});
  pref_jewelItemPanel* jewel = main->m_obj_tiaraPanel->selected();
  ASSERT_NE(jewel, nullptr);
  jewel->setWaku(false);
  for (const char* b : {"onRRoBtn", "onLRoBtn"}) {
    SCOPED_TRACE(b);
    const int arrow = drawnArrow(b);
    ASSERT_NE(arrow, 0) << "the icon reads as a ring arrow";
    const int turn = drawnTurn(*jewel, [&] { ASSERT_TRUE(tap(b)); });
    EXPECT_EQ(turn, arrow);
  }
  main->preview().onPREVIEWBtn();
  main->preview().onswBack();
  step();
  for (const char* b : {"onActionRo2", "onActionRo1"}) {
    SCOPED_TRACE(b);
    const int arrow = drawnArrow(b);
    ASSERT_NE(arrow, 0);
    const int turn = drawnTurn(*jewel, [&] { ASSERT_TRUE(tap(b)); });
    EXPECT_EQ(turn, arrow);
  }
}

}  // namespace
