// Guards against: a first window taller than the screen's usable area once the window manager's
// frame is added (its title bar and tool bar off the top), one larger than the default, or not
// of the app's shape; a remembered place from another monitor layout left off every screen, or
// a place that is on screen moved; a broken place file taken as a place.
#include <gtest/gtest.h>

#include "platform/WindowPlace.h"

namespace {

bool wholly(const PlaceRect& r, const FrameSize& f, const PlaceRect& area) {
  return r.x - f.left >= area.x && r.y - f.top >= area.y && r.x + r.w + f.right <= area.x + area.w &&
         r.y + r.h + f.bottom <= area.y + area.h;
}

TEST(WindowPlace, TheFirstPlaceIsTheLargestOfTheShapeThatFitsWithItsFrame) {
  const FrameSize openbox{20, 1, 5, 1}, none{};
  struct Case {
    PlaceRect usable;
    FrameSize frame;
    PlaceRect want;
  } cases[] = {
      {{0, 0, 1366, 768}, openbox, {474, 20, 417, 743}},
      {{0, 0, 1920, 1080}, openbox, {690, 67, 540, 960}},  // no larger than the default
      {{0, 0, 1600, 1200}, none, {530, 120, 540, 960}},
      {{0, 32, 1366, 736}, openbox, {483, 52, 399, 711}},  // a panel on top
      {{1920, 0, 1080, 1920}, openbox, {2190, 487, 540, 960}},
      {{0, 0, 300, 2000}, openbox, {1, 743, 297, 529}},  // narrow: the width decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usable.w << "x" << c.usable.h);
    const PlaceRect r = firstPlace(c.usable, c.frame, 540, 960);
    EXPECT_EQ(r, c.want) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    EXPECT_TRUE(wholly(r, c.frame, c.usable));
    EXPECT_LE(std::abs(r.w * 16 - r.h * 9), 16) << "the app's shape";
  }
}

TEST(WindowPlace, ARememberedPlaceIsKeptOnScreenAndBroughtBackFromOff) {
  const FrameSize f{20, 1, 5, 1};
  const std::vector<PlaceRect> laptop{{0, 0, 1366, 768}};
  const std::vector<PlaceRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* name;
    PlaceRect remembered;
    std::vector<PlaceRect> screens;
    PlaceRect want;
  } cases[] = {
      {"on screen stays", {100, 50, 400, 700}, laptop, {100, 50, 400, 700}},
      {"on the second screen stays", {2000, 30, 540, 960}, two, {2000, 30, 540, 960}},
      {"the second screen is gone", {2000, 30, 540, 960}, laptop, {948, 20, 417, 743}},
      {"above the top", {100, -76, 417, 743}, laptop, {100, 20, 417, 743}},
      {"far away", {-5000, 9000, 400, 700}, laptop, {1, 63, 400, 700}},
      {"half on each screen goes to the larger share", {1700, 30, 540, 960}, two, {1921, 30, 540, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaceRect r = onScreen(c.remembered, f, c.screens);
    EXPECT_EQ(r, c.want) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    bool somewhere = false;
    for (const PlaceRect& s : c.screens) somewhere = somewhere || wholly(r, f, s);
    EXPECT_TRUE(somewhere);
  }
}

TEST(WindowPlace, OnlyAWholePlaceIsReadBack) {
  const PlaceRect r{-10, 20, 417, 743};
  ASSERT_TRUE(parsePlace(placeText(r)));
  EXPECT_EQ(*parsePlace(placeText(r)), r);
  for (const char* bad : {"", "{}", "[1,2,3,4]", R"({"x":1,"y":2,"w":3})", R"({"x":1,"y":2,"w":0,"h":700})",
                          R"({"x":"1","y":2,"w":400,"h":700})", "not json"})
    EXPECT_FALSE(parsePlace(bad)) << bad;
}

}  // namespace
