// Guards the other members' selection outlines on the main canvas against: an outline that
// stays where its jewel was after the jewel moves, scales or turns (by this person's buttons or
// by another member's edit through the model); an outline that outlives its jewel's deletion
// or is not there again when the jewel comes back (undo); one member's outline drawn in
// another's colour, or two members on one jewel drawn as one; an outline that takes the taps
// meant for the jewel; the own selection frame changing with the others'.
#include <gtest/gtest.h>

#include <vector>

#include "editor/DesignModel.h"
#include "platform/Shape.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

constexpr Color kBlue{0.24f, 0.39f, 0.87f, 1}, kGreen{0.19f, 0.64f, 0.42f, 1};

class OthersSelection : public EditorFixture {
 protected:
  // The outlines around a jewel's view, innermost first.
  std::vector<Object*> outlines(int32_t editId) {
    std::vector<Object*> out;
    if (pref_jewelItemPanel* v = canvas().viewOf(editId))
      for (auto& c : v->object().children())
        if (!c->destroying() && c->name == obj_tiaraPanel::kOthersFrameName) out.push_back(c.get());
    return out;
  }
  // The outline stands on its jewel: same centre, turned with it, a little larger than it.
  void expectAround(Object& frame, pref_jewelItemPanel& v) {
    const Vec2 a = frame.worldCentre(), b = v.object().worldCentre();
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
    EXPECT_FLOAT_EQ(frame.worldPoint({1, 0}).x - a.x, v.object().worldPoint({1, 0}).x - b.x);
    EXPECT_FLOAT_EQ(frame.worldPoint({1, 0}).y - a.y, v.object().worldPoint({1, 0}).y - b.y);
    EXPECT_GT(frame.size.x, v.object().size.x);
  }
};

TEST_F(OthersSelection, AnOutlineFollowsItsJewelAndGoesWithIt) {
  pref_jewelItemPanel& first = add();
  const int32_t a = first.m_structJewel.itemAddID;
  pref_jewelItemPanel& second = add();
  const int32_t b = second.m_structJewel.itemAddID;
  canvas().setOthersSelection({{a, kBlue}});
  step();
  ASSERT_EQ(outlines(a).size(), 1u);
  EXPECT_TRUE(outlines(b).empty());
  EXPECT_EQ(outlines(a)[0]->get<Shape>()->border, kBlue);
  EXPECT_FALSE(outlines(a)[0]->get<Shape>()->raycastTarget);
  // The own frame is on the second jewel only, untouched by the other's outline.
  EXPECT_TRUE(second.m_waku->activeSelf());
  EXPECT_FALSE(first.m_waku->activeSelf());

  // Moved, scaled and turned by this person's buttons (the first jewel selected).
  canvas().setSelect(canvas().viewOf(a));
  for (int i = 0; i < 10; ++i) canvas().onupBtn();
  canvas().onzoomBtn();
  canvas().onLRoBtn();
  step();
  ASSERT_EQ(outlines(a).size(), 1u);
  expectAround(*outlines(a)[0], *canvas().viewOf(a));

  // Moved, scaled and turned by another member's edit, through the model.
  const structJewel* rec = DesignModel::current().find(a);
  ASSERT_NE(rec, nullptr);
  DesignModel::current().edit(rec->indexPos, 40, 2.5f, {-300, 200}, rec->itemColor1);
  step();
  pref_jewelItemPanel* moved = canvas().viewOf(a);
  ASSERT_NE(moved, nullptr);
  EXPECT_FLOAT_EQ(moved->object().position.x, -300);
  ASSERT_EQ(outlines(a).size(), 1u);
  expectAround(*outlines(a)[0], *moved);

  // Deleted: the outline goes with it, and comes back with the jewel on undo.
  canvas().setSelect(moved);
  canvas().onDelBtn();
  wait(0.2f);
  EXPECT_EQ(canvas().viewOf(a), nullptr);
  EXPECT_TRUE(outlines(a).empty());
  for (auto* v : views(canvas())) EXPECT_TRUE(outlines(v->m_structJewel.itemAddID).empty());
  canvas().onUndoBtn();
  wait(0.2f);
  ASSERT_NE(canvas().viewOf(a), nullptr);
  ASSERT_EQ(outlines(a).size(), 1u);
  expectAround(*outlines(a)[0], *canvas().viewOf(a));

  // Deleted by another member: the same.
  DesignModel::current().remove(DesignModel::current().find(a)->indexPos);
  wait(0.2f);
  EXPECT_EQ(canvas().viewOf(a), nullptr);
  for (auto* v : views(canvas())) EXPECT_TRUE(outlines(v->m_structJewel.itemAddID).empty());
}

TEST_F(OthersSelection, EachMemberHasTheirOwnOutlineInTheirColour) {
  const int32_t a = add().m_structJewel.itemAddID;
  const int32_t b = add().m_structJewel.itemAddID;
  // Two members on one jewel: two outlines, one around the other.
  canvas().setOthersSelection({{a, kBlue}, {a, kGreen}});
  step();
  std::vector<Object*> two = outlines(a);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]->get<Shape>()->border, kBlue);
  EXPECT_EQ(two[1]->get<Shape>()->border, kGreen);
  EXPECT_GT(two[1]->size.x, two[0]->size.x);
  // One moves to the other jewel, then both select nothing (edit id 0), then a jewel not
  // (yet) on this canvas: nothing is drawn for it, and nothing else breaks.
  canvas().setOthersSelection({{a, kBlue}, {b, kGreen}});
  step();
  ASSERT_EQ(outlines(a).size(), 1u);
  ASSERT_EQ(outlines(b).size(), 1u);
  EXPECT_EQ(outlines(b)[0]->get<Shape>()->border, kGreen);
  canvas().setOthersSelection({{0, kBlue}, {999999, kGreen}});
  step();
  EXPECT_TRUE(outlines(a).empty());
  EXPECT_TRUE(outlines(b).empty());
  // A jewel selected by another before it arrives here is outlined as soon as its view is made.
  canvas().setOthersSelection({{a, kBlue}, {b + 1, kGreen}});
  const int32_t c = add().m_structJewel.itemAddID;
  ASSERT_EQ(c, b + 1);
  step();
  ASSERT_EQ(outlines(c).size(), 1u);
  EXPECT_EQ(outlines(c)[0]->get<Shape>()->border, kGreen);
  // A tap on the outlined jewel still selects it.
  canvas().setSelect(canvas().viewOf(a));
  ASSERT_TRUE(tap("jewel_slot" + std::to_string(DesignModel::current().find(c)->indexPos)));
  EXPECT_EQ(canvas().selected(), canvas().viewOf(c));
}

}  // namespace
