// Guards against: hit testing that picks an earlier sibling over a later one or a parent over
// its child, hits hidden objects or objects under a hidden ancestor, hits graphics that take no
// hits, ignores the mirror and non-uniform scale of the transforms, or ignores the alpha test of
// an image; a tap that wobbles inside the drag threshold turning into a drag; a drag that still
// clicks when released (even back at its start); a pressed button left shrunk.
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;
using lumitest::TempDir;

namespace {

class HitTest : public EngineTest {};

Object& box(Object& parent, const std::string& name, Vec2 at, Vec2 size, bool takesHits = true) {
  Object& o = parent.addChild(name);
  o.position = {at.x, at.y, 0};
  o.size = size;
  o.add<Shape>().raycastTarget = takesHits;
  return o;
}

TEST_F(HitTest, PicksTheTopmostActiveObjectThatTakesHits) {
  start([](Object& root) {
    box(root, "back", {0, 0}, {400, 400});
    box(root, "front", {100, 0}, {200, 200});  // later sibling, overlapping "back"

    Object& parent = box(root, "parent", {-600, 0}, {400, 400});
    box(parent, "child", {0, 0}, {100, 100});

    box(root, "under", {-600, 600}, {400, 400});
    box(root, "hidden", {-600, 600}, {200, 200}).setActive(false);
    Object& hiddenGroup = root.addChild("hiddenGroup");
    hiddenGroup.position = {-600, 600, 0};
    hiddenGroup.setActive(false);
    box(hiddenGroup, "hiddenChild", {100, 0}, {200, 200});

    box(root, "base", {600, 600}, {400, 400});
    box(root, "ghost", {600, 600}, {200, 200}, /*takesHits=*/false);

    Object& mirror = root.addChild("mirror");
    mirror.position = {0, -800, 0};
    mirror.euler.y = 180;
    box(mirror, "mirrored", {300, 0}, {100, 100});

    Object& wide = box(root, "wide", {0, 800}, {100, 100});
    wide.scale = {2, 0.5f, 1};
  });
  struct Case {
    Vec2 at;
    const char* expect;  // nullptr: nothing is hit
  };
  for (const Case c : {Case{{150, 0}, "front"}, Case{{-150, 0}, "back"}, Case{{-600, 0}, "child"},
                       Case{{-750, 0}, "parent"}, Case{{-600, 600}, "under"}, Case{{-520, 620}, "under"},
                       Case{{600, 600}, "base"}, Case{{-300, -800}, "mirrored"}, Case{{300, -800}, nullptr},
                       Case{{90, 800}, "wide"}, Case{{0, 830}, nullptr}, Case{{1000, -1000}, nullptr}}) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.y);
    Object* hit = engine().hitTest(c.at);
    if (!c.expect) EXPECT_EQ(hit, nullptr) << hit->path();
    else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->name, c.expect);
    }
  }
}

TEST_F(HitTest, AlphaTestMissesTransparentPixelsOfTheSprite) {
  TempDir assets;
  // A disc filling a square: the corners are transparent.
  assets.write("test/disc.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
                                R"(<circle cx="32" cy="32" r="32" fill="#ffffff"/></svg>)");
  for (const bool alphaTest : {true, false}) {
    SCOPED_TRACE(alphaTest ? "alpha test" : "rectangle test");
    start(
        [&](Object& root) {
          box(root, "backdrop", {0, 0}, {800, 800});
          Object& disc = root.addChild("disc");
          disc.size = {400, 400};
          auto& image = disc.add<Image>();
          image.setSprite("test/disc");
          image.raycastTarget = true;
          image.alphaHitTest = alphaTest;
        },
        lumitest::assetsAt(assets.path()));
    ASSERT_TRUE(engine().root().child("disc")->get<Image>()->sprite());
    Object* centre = engine().hitTest({0, 0});
    Object* corner = engine().hitTest({190, -190});
    ASSERT_TRUE(centre && corner);
    EXPECT_EQ(centre->name, "disc");
    EXPECT_EQ(corner->name, alphaTest ? "backdrop" : "disc");
  }
}

// Counts what the engine hands a drag handler.
class DragProbe : public Component, public PointerTarget {
 public:
  int down = 0, begin = 0, moves = 0, end = 0, up = 0;
  void pointerDown(const PointerEvent&) override { ++down; }
  void beginDrag(const PointerEvent&) override { ++begin; }
  void drag(const PointerEvent&) override { ++moves; }
  void endDrag(const PointerEvent&) override { ++end; }
  void pointerUp(const PointerEvent&) override { ++up; }
};

class PointerTest : public EngineTest {};

TEST_F(PointerTest, ATapInsideTheThresholdClicksAndAMoveBeyondItDrags) {
  struct Case {
    const char* name;
    std::vector<Vec2> moves;  // UI units from the press; the release is at the last one
    bool drag;
  };
  const std::vector<Case> cases = {
      {"tap in place", {}, false},
      {"wobble inside the threshold", {{5, 5}, {10, -5}, {-8, 3}}, false},
      {"move beyond the threshold", {{10, 0}, {40, 0}, {80, 10}}, true},
      {"out and back to the start", {{40, 0}, {0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* pad = nullptr;
    int clicks = 0;
    start([&](Object& root) {
      pad = &box(root, "pad", {0, 0}, {400, 400});
      pad->add<Button>().onClick([&] { ++clicks; });
      pad->add<DragProbe>();
    });
    ASSERT_LT((Vec2{10, -5}.length()), engine().input().dragThreshold);
    ASSERT_GT((Vec2{40, 0}.length()), engine().input().dragThreshold);
    auto px = [&](Vec2 ui) { return engine().renderer().uiToPixels(ui); };
    engine().pointerDown(px({0, 0}));
    for (Vec2 m : c.moves) engine().pointerMove(px(m));
    engine().pointerUp(px(c.moves.empty() ? Vec2{0, 0} : c.moves.back()));

    const auto* probe = pad->get<DragProbe>();
    EXPECT_EQ(clicks, c.drag ? 0 : 1);
    EXPECT_EQ(probe->down, 1);
    EXPECT_EQ(probe->begin, c.drag ? 1 : 0);
    EXPECT_EQ(probe->end, c.drag ? 1 : 0);
    if (c.drag) EXPECT_GE(probe->moves, 1);
    else EXPECT_EQ(probe->moves, 0);
    EXPECT_EQ(probe->up, 1);
    EXPECT_NEAR(pad->scale.x, 1, 1e-5) << "the button is released from its pressed look";
  }
}

}  // namespace
