// The room's design shown in the real editor, and the editor read back in the room's form.
// Guards against: another member's edit that becomes a step of one's own history, or that an
// undo of one's own edit takes away (an open step closed after it, not before, or a step that
// puts back a whole jewel rather than the fields it changed); a design shown
// in the editor that reads back different (order, second tint, background, base); a remote
// addition that takes the selection, a selection lost to another's edit, or a deleted jewel
// left selected; a preview transform that changes the design.
#include "room/RoomEditor.h"
#include "room/RoomMember.h"
#include "tests/app/app_test_support.h"
#include "tests/app/editor/EditorFixture.h"

class RoomEditor : public EditorFixture {
 protected:
  obj_backColorPanel* back() { return canvas().m_backPanel.get(); }
  RoomDesign now() { return editorRoomDesign(back()); }
  void show(const RoomDesign& d) { showRoomDesign(canvas(), back(), d); }
  static RoomJewel* find(RoomDesign& d, int32_t id) { return d.find(id); }
};

TEST_F(RoomEditor, UndoPutsBackOnlyOwnEditsAndKeepsAnothersEditOfAnotherJewel) {
  const int32_t a = add().m_structJewel.itemAddID;
  const int32_t b = add(100001).m_structJewel.itemAddID;
  canvas().setSelect(canvas().viewOf(a));
  const float ax = entry(*canvas().viewOf(a))->pos.x;
  canvas().onRightBtn();  // an own nudge: its step stays open for the next nudge
  RoomDesign remote = now();
  find(remote, b)->x = 99;
  find(remote, b)->c1 = {0, 1, 0, 1};
  show(remote);
  canvas().onUndoBtn();
  RoomDesign after = now();
  EXPECT_EQ(find(after, a)->x, ax) << "the own nudge is undone";
  EXPECT_EQ(find(after, b)->x, 99) << "another member's move of another jewel stays";
  EXPECT_EQ(find(after, b)->c1, (RoomColour{0, 1, 0, 1}));
  canvas().onUndoBtn();  // the next step back is the own addition of b, not the remote edit
  RoomDesign undone = now();
  EXPECT_FALSE(find(undone, b)) << roomDesignText(undone);
  EXPECT_TRUE(find(undone, a));
}

TEST_F(RoomEditor, UndoOfAnOwnMoveKeepsAnothersTintOfTheSameJewel) {
  const int32_t a = add().m_structJewel.itemAddID;
  const float ax = entry(*canvas().viewOf(a))->pos.x;
  canvas().onRightBtn();
  RoomDesign remote = now();
  find(remote, a)->c1 = {0, 0, 1, 1};
  show(remote);
  canvas().onUndoBtn();
  RoomDesign after = now();
  EXPECT_EQ(find(after, a)->x, ax);
  EXPECT_EQ(find(after, a)->c1, (RoomColour{0, 0, 1, 1})) << "undo of a move put back the tint too";
  canvas().onRedoBtn();
  RoomDesign redone = now();
  EXPECT_NE(find(redone, a)->x, ax);
  EXPECT_EQ(find(redone, a)->c1, (RoomColour{0, 0, 1, 1}));
}

TEST_F(RoomEditor, ADesignShownReadsBackTheSameAndKeepsTheSelection) {
  const int32_t a = add().m_structJewel.itemAddID;
  const int32_t b = add().m_structJewel.itemAddID;
  canvas().setSelect(canvas().viewOf(a));
  RoomDesign d = now();
  d.base = {10001, 2, {0.25f, 0.5f, 0.75f, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  d.back.colour = {0.5f, 0.5f, 0.5f, 1};
  d.back.patternID = 110002;
  std::swap(d.jewels[0], d.jewels[1]);
  find(d, b)->c2 = {0.125f, 0, 0, 1};
  RoomJewel added;
  added.id = 5 << 20;
  added.part = 100001;
  added.s = 1.5f;
  added.x = -40;
  added.c1 = {1, 1, 0, 1};
  d.jewels.push_back(added);
  show(d);
  EXPECT_TRUE(sameRoomDesign(now(), d)) << roomDesignText(now()) << "\n" << roomDesignText(d);
  ASSERT_TRUE(canvas().selected());
  EXPECT_EQ(canvas().selected()->m_structJewel.itemAddID, a) << "another's addition took the selection";
  EXPECT_FALSE(canvas().viewOf(5 << 20)->m_waku->activeSelf()) << "a remote addition shows unselected";

  std::erase_if(d.jewels, [&](const RoomJewel& j) { return j.id == 5 << 20; });
  show(d);
  ASSERT_TRUE(canvas().selected()) << "another's deletion of another jewel took the selection";
  EXPECT_EQ(canvas().selected()->m_structJewel.itemAddID, a);

  std::erase_if(d.jewels, [&](const RoomJewel& j) { return j.id == a; });
  show(d);
  EXPECT_FALSE(canvas().selected()) << "a jewel deleted by another stays selected";
  wait(0.12f);
  EXPECT_TRUE(sameRoomDesign(now(), d));
  EXPECT_EQ(views(canvas()).size(), 1u);
}

// Preview turns, mirrors, zooms and moves the design as a whole: none of it is the design's,
// so none of it may reach a room.
class RoomPreview : public apptest::EditorScreen {};

TEST_F(RoomPreview, PreviewTransformsLeaveTheRoomsFormOfTheDesignAlone) {
  main->m_obj_selectPanel->doSelect(100000, 10, 1, 1.0f);
  const RoomDesign before = editorRoomDesign(main->m_obj_backColorPanel.get());
  main->preview().onPREVIEWBtn();
  main->preview().onswBack();
  for (auto op : {&MainPreview::onActionRo1, &MainPreview::onActionHanntenn, &MainPreview::onActionZoom,
                  &MainPreview::onActionUp, &MainPreview::onActionLeft})
    (main->preview().*op)();
  wait(0.5f);
  EXPECT_TRUE(sameRoomDesign(editorRoomDesign(main->m_obj_backColorPanel.get()), before));
  main->preview().onBackPREVIEWBtn();
  wait(0.5f);
  EXPECT_TRUE(sameRoomDesign(editorRoomDesign(main->m_obj_backColorPanel.get()), before));
}
