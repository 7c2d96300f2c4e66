// Guards against: a twin that is not placed when a jewel leaves the centre line, is placed
// while it sits on it or with no free slot, or does not follow moves, scales, tints and turns
// (the turn mirrored) from either side; deleting one twin taking the other or asking; a twin
// refused at 100 jewels without a word; a pair that loses its link through an undo, a load or
// the toggle, so that a nudge puts a third jewel on the old twin (two jewels at one twin's
// place); a twin's creation split from its gesture in the history; snapping that
// misses the centre line or a mirror place, snaps from too far, ignores Shift or Alt, or shows
// no guide.
#include <cmath>
#include <functional>

#include "storage/DesignRecord.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

// Positions pass through the design view's transform, so they come back within a rounding.
::testing::AssertionResult at(Vec2 got, Vec2 want) {
  if (std::fabs(got.x - want.x) <= 0.01f && std::fabs(got.y - want.y) <= 0.01f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << got.x << ", " << got.y << "), not (" << want.x << ", " << want.y
                                       << ")";
}

class Symmetry : public EditorFixture {
 protected:
  // World point of a jewel-layer point: the design view sits at y 580 with scale 0.6.
  static Vec2 world(Vec2 layer) { return {0.6f * layer.x, 580 + 0.6f * layer.y}; }
  void dragTo(pref_jewelItemPanel& v, Vec2 layer, bool checkGuide = false, bool guideShown = false) {
    const Vec2 from = v.object().worldCentre();
    v.beginDrag({{}, from, from});
    v.drag({{}, world(layer), from});
    if (checkGuide) {
      EXPECT_EQ(visible("m_guideCentre"), guideShown) << layer.x << "," << layer.y;
    }
    v.endDrag({{}, world(layer), from});
  }
  pref_jewelItemPanel* twin(const pref_jewelItemPanel& v) {
    const int32_t id = canvas().twinOf(v.m_structJewel.itemAddID);
    for (auto* w : views(canvas()))
      if (id && w->m_structJewel.itemAddID == id) return w;
    return nullptr;
  }
  pref_jewelItemPanel& byId(int32_t id) {
    for (auto* w : views(canvas()))
      if (w->m_structJewel.itemAddID == id) return *w;
    throw std::runtime_error("no view");
  }
  const structJewel& rec(const pref_jewelItemPanel& v) { return slot(v.m_setIndex); }
};

TEST_F(Symmetry, ATwinAppearsOffTheLineAndFollowsEveryEditMirrored) {
  ASSERT_TRUE(tap("onSymmetryBtn"));
  ASSERT_TRUE(canvas().symmetry());
  pref_jewelItemPanel& a = add();
  EXPECT_EQ(usedSlots(), 1) << "a palette press places one jewel on the line";
  const int32_t aId = a.m_structJewel.itemAddID;
  dragTo(a, {200, 100});
  pref_jewelItemPanel& j = byId(aId);
  ASSERT_EQ(usedSlots(), 2);
  pref_jewelItemPanel* t = twin(j);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(at(rec(*t).pos, (Vec2{-200, 100})));
  EXPECT_EQ(canvas().selected(), &j) << "the moved jewel stays selected";
  const int32_t tId = t->m_structJewel.itemAddID;

  using Op = void (obj_tiaraPanel::*)();
  struct Case {
    const char* what;
    bool onTwin;  // the edit is made on the twin
    Op op;
    Vec2 pos;  // of the first jewel afterwards
    float scale, rotate;
  } cases[] = {
      {"nudge right", false, &obj_tiaraPanel::onRightBtn, {205, 100}, 1, 0},
      {"nudge the twin up", true, &obj_tiaraPanel::onupBtn, {205, 105}, 1, 0},
      {"grow", false, &obj_tiaraPanel::onzoomBtn, {205, 105}, 1.02f, 0},
      {"shrink the twin", true, &obj_tiaraPanel::onpannBtn, {205, 105}, 1.0f, 0},
      {"turn +5", false, &obj_tiaraPanel::onRRoBtn, {205, 105}, 1.0f, 5},
      {"turn the twin -5", true, &obj_tiaraPanel::onLRoBtn, {205, 105}, 1.0f, 10},
  };
  for (auto& c : cases) {
    canvas().setSelect(&byId(c.onTwin ? tId : aId));
    (canvas().*c.op)();
    const structJewel& r = rec(byId(aId));
    const structJewel& m = rec(byId(tId));
    EXPECT_TRUE(at(r.pos, c.pos)) << c.what;
    EXPECT_NEAR(r.scale, c.scale, 1e-5f) << c.what;
    EXPECT_EQ(r.rotate, c.rotate) << c.what;
    EXPECT_TRUE(at(m.pos, (Vec2{-c.pos.x, c.pos.y}))) << c.what;
    EXPECT_EQ(m.scale, r.scale) << c.what;
    EXPECT_EQ(m.rotate, -r.rotate) << c.what << ": the turn is mirrored";
  }
  canvas().setSelect(&byId(aId));
  canvas().doColor({0.9f, 0.1f, 0.2f, 1});
  EXPECT_EQ(rec(byId(tId)).itemColor1, (Color{0.9f, 0.1f, 0.2f, 1}));
  EXPECT_EQ(usedSlots(), 2) << "edits move the twin, never add another";

  // Deleting one twin asks nothing and leaves the other.
  byId(tId).doDel();
  wait(0.2f);
  EXPECT_EQ(usedSlots(), 1);
  EXPECT_FALSE(visible("m_obj_msgPanel"));
  EXPECT_EQ(canvas().twinOf(aId), 0);
}

TEST_F(Symmetry, NoTwinWithoutAFreeSlotAndTheMessageSaysWhy) {
  canvas().setSymmetry(true);
  while (usedSlots() < 100) add();
  dragTo(view(99), {300, 0});
  EXPECT_EQ(usedSlots(), 100);
  EXPECT_EQ(canvas().twinOf(view(99).m_structJewel.itemAddID), 0);
  EXPECT_TRUE(visible("m_obj_msgPanel")) << "the design is full: no twin, and the user is told";
  EXPECT_EQ(main->m_obj_msgPanel->m_expText->text(), obj_tiaraPanel::kFullText);
}

// Each way a design's mirror pair can come back without its link (an undo of the deletion of
// one twin, a load of a symmetric design, symmetry off and on): one nudge then moves the twin
// along and never places a third jewel on top of it.
TEST_F(Symmetry, AMirrorPairStaysLinkedThroughUndoLoadsAndTheToggle) {
  struct Case {
    const char* name;
    std::function<void()> route;
  } cases[] = {
      {"undo of a twin's deletion",
       [this] {
         canvas().setSymmetry(true);
         dragTo(add(), {150, 0});
         wait(1);
         pref_jewelItemPanel* twinView = twin(view(0));
         ASSERT_NE(twinView, nullptr);
         twinView->doDel();
         wait(0.2f);
         run("key ctrl+z\n");
       }},
      {"a load",
       [this] {
         canvas().setSymmetry(true);
         saveItemInfo r;
         r.baseID = 10000;
         r.basecolorType = 1;
         r.jitemCnt = 2;
         for (int i = 0; i < 2; ++i) {
           saveJewelInfo& j = r.structJewelArr[size_t(i)];
           j.itemID = 100000;
           j.scale = 100000;
           j.posX = (i ? -1 : 1) * 15000000;
           j.rotate = (i ? -1 : 1) * 3000000;
           j.itemColor1_r = 50000;
         }
         ASSERT_TRUE(showPanel2(canvas(), r));
       }},
      {"symmetry off and on",
       [this] {
         canvas().setSymmetry(true);
         dragTo(add(), {150, 0});
         canvas().setSymmetry(false);
         canvas().setSymmetry(true);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    util_ItemInfo::resetData();
    start();
    c.route();
    ASSERT_EQ(usedSlots(), 2);
    pref_jewelItemPanel& first = *views(canvas())[0];
    ASSERT_NE(twin(first), nullptr) << "the pair is linked";
    const Vec2 before = rec(first).pos;
    canvas().setSelect(&first);
    canvas().onRightBtn();
    EXPECT_EQ(usedSlots(), 2) << "the nudge moves the twin and adds no jewel";
    ASSERT_NE(twin(first), nullptr);
    EXPECT_TRUE(at(rec(*twin(first)).pos, (Vec2{0.0f - before.x - 5, before.y})));
  }
}

TEST_F(Symmetry, ANewTwinsPlaceTakenByAnUnlinkedJewelLinksItInstead) {
  addRecord(1, 0, {-200, 300});  // placed while symmetry was off
  pref_jewelItemPanel& a = addRecord(1, 0, {500, -500});
  canvas().setSymmetry(false);
  canvas().setSymmetry(true);
  dragTo(a, {200, 300});  // onto the first one's mirror place
  EXPECT_EQ(usedSlots(), 2) << "no second jewel at one twin's place";
  EXPECT_NE(twin(a), nullptr);
}

TEST_F(Symmetry, ATwinComesAndGoesWithItsGestureInTheHistory) {
  canvas().setSymmetry(true);
  pref_jewelItemPanel& a = add();
  wait(1);
  dragTo(a, {250, 0});
  ASSERT_EQ(usedSlots(), 2);
  run("key ctrl+z\n");
  EXPECT_EQ(usedSlots(), 1);
  EXPECT_TRUE(at(slot(0).pos, (Vec2{0, 0})));
  run("key ctrl+y\n");
  EXPECT_EQ(usedSlots(), 2);
}

TEST_F(Symmetry, DragsSnapToTheCentreLineAndToMirrorPlaces) {
  // Shift or Alt held: no snapping (window managers take Alt+drag for moving the window).
  struct Case {
    Vec2 drop, landed;
    Uint16 mods;
    bool guide;
  } cases[] = {{{10, 500}, {0, 500}, KMOD_NONE, true},        {{-24, 300}, {0, 300}, KMOD_NONE, true},
               {{30, 300}, {30, 300}, KMOD_NONE, false},      {{-290, 210}, {-300, 200}, KMOD_NONE, true},
               {{-250, 210}, {-250, 210}, KMOD_NONE, false},  {{10, 500}, {10, 500}, KMOD_LALT, false},
               {{-290, 210}, {-290, 210}, KMOD_LALT, false},  {{10, 500}, {10, 500}, KMOD_LSHIFT, false},
               {{-290, 210}, {-290, 210}, KMOD_RSHIFT, false}};
  addRecord(1, 0, {300, 200});
  for (auto& c : cases) {
    engine().setHeldMods(c.mods);
    pref_jewelItemPanel& v = addRecord(1, 0, {-500, -500});
    dragTo(v, c.drop, true, c.guide);
    EXPECT_TRUE(at(rec(v).pos, c.landed)) << c.drop.x << "," << c.drop.y << " mods " << c.mods;
    EXPECT_FALSE(visible("m_guideCentre")) << "guides go with the drag";
    EXPECT_FALSE(visible("m_guideMirror"));
    v.doDel();
    wait(0.2f);
  }
  engine().setHeldMods(KMOD_NONE);
}

}  // namespace
