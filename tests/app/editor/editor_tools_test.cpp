// Guards against: a duplicate that bypasses addItem (no slot, no edit id, past 100 jewels) or
// is refused at 100 without a word,
// lands on the delete zone or outside the nudge box, or leaves the original selected; a
// layer move that breaks slot order = drawing order, changes edit ids, or is lost by the
// rebuild after another deletion or by a save; held buttons that do not repeat, repeat
// before 0.4 s, do not speed up, or add a press on release; a delete zone that is not shown
// while dragging or not lit exactly when the drop would delete.
#include "platform/Button.h"
#include "storage/DesignRecord.h"
#include "storage/util_SaveData.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

class EditorTools : public EditorFixture {
 protected:
  std::vector<int32_t> listIds() {
    std::vector<int32_t> out;
    for (auto& e : canvas().jewels()) out.push_back(e.itemAddID);
    return out;
  }
  std::vector<int32_t> viewIds() {
    std::vector<int32_t> out;
    for (auto* v : views(canvas())) out.push_back(v->m_structJewel.itemAddID);
    return out;
  }
  // The edit ids of the slots in use, in slot order.
  static std::vector<int32_t> slotIds() {
    std::vector<int32_t> out;
    for (int i = 0; i < util_ItemInfo::MAXItemCnt; ++i)
      if (util_ItemInfo::g_objsExist[size_t(i)]) {
        EXPECT_EQ(slot(i).indexPos, i);
        out.push_back(slot(i).itemAddID);
      }
    return out;
  }
};

TEST_F(EditorTools, DuplicateAddsAnOffsetCopyInsideTheBoxAndSelectsIt) {
  struct Case {
    Vec2 at, copy;
  } cases[] = {
      {{0, 0}, {40, -40}}, {{790, 100}, {750, 60}}, {{-300, -1100}, {-260, -1060}}, {{780, -1090}, {740, -1050}}};
  for (auto& c : cases) {
    pref_jewelItemPanel& original = addRecord(1.5f, 30, c.at, 100003);
    original.doColor({0.2f, 0.4f, 0.6f, 1});
    const int32_t before = util_ItemInfo::m_nowItemCnt;
    run("key ctrl+d\n");
    pref_jewelItemPanel* copy = canvas().selected();
    ASSERT_NE(copy, &original) << "the copy is selected";
    EXPECT_EQ(util_ItemInfo::m_nowItemCnt, before + 1);
    const structJewel& r = slot(copy->m_setIndex);
    EXPECT_EQ(r.pos, c.copy);
    EXPECT_GT(r.pos.y, obj_tiaraPanel::kDeleteBelowY);
    EXPECT_EQ(r.itemID, 100003);
    EXPECT_EQ(r.scale, 1.5f);
    EXPECT_EQ(r.rotate, 30);
    EXPECT_EQ(r.itemColor1, (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_NE(r.itemAddID, original.m_structJewel.itemAddID);
    EXPECT_EQ(canvas().jewels().back().itemAddID, r.itemAddID) << "the copy is drawn on top";
  }
  ASSERT_TRUE(tap("onDuplicateBtn"));
  EXPECT_EQ(usedSlots(), 9) << "the button does the same";
}

TEST_F(EditorTools, DuplicateAtOneHundredAddsNothingAndSaysTheDesignIsFull) {
  while (usedSlots() < 100) add();
  canvas().setSelect(&view(5));
  const int32_t nextId = canvas().m_addItemID;
  canvas().history()->flush();
  const size_t steps = canvas().history()->size();
  canvas().onDuplicateBtn();
  EXPECT_EQ(usedSlots(), 100);
  EXPECT_EQ(canvas().m_addItemID, nextId);
  EXPECT_EQ(canvas().selected(), &view(5)) << "the selection stays";
  canvas().history()->flush();
  EXPECT_EQ(canvas().history()->size(), steps) << "no empty step";
  EXPECT_TRUE(visible("m_obj_msgPanel")) << "the user is told why nothing came";
  EXPECT_EQ(main->m_obj_msgPanel->m_expText->text(), obj_tiaraPanel::kFullText);
}

TEST_F(EditorTools, LayerOrderMovesTheSelectedJewelAndTheSlotsFollow) {
  using Op = void (obj_tiaraPanel::*)();
  struct Case {
    const char* key;
    Op op;
    std::vector<int> order;  // of the four jewels added as 0..3, after moving jewel 1
  } cases[] = {{"PageUp", &obj_tiaraPanel::onForwardBtn, {0, 2, 1, 3}},
               {"PageDown", &obj_tiaraPanel::onBackwardBtn, {1, 0, 2, 3}},
               {"Home", &obj_tiaraPanel::onFrontBtn, {0, 2, 3, 1}},
               {"End", &obj_tiaraPanel::onToBackBtn, {1, 0, 2, 3}}};
  for (int byKey = 0; byKey < 2; ++byKey)
    for (auto& c : cases) {
      util_ItemInfo::resetData();
      start();
      std::vector<int32_t> ids;
      for (int i = 0; i < 4; ++i) ids.push_back(add().m_structJewel.itemAddID);
      canvas().setSelect(&view(1));
      if (byKey) run(std::string("key ") + c.key + "\n");
      else (canvas().*c.op)();
      std::vector<int32_t> want;
      for (int i : c.order) want.push_back(ids[size_t(i)]);
      EXPECT_EQ(listIds(), want) << c.key;
      EXPECT_EQ(viewIds(), want) << c.key << ": the views are drawn in list order";
      EXPECT_EQ(slotIds(), want) << c.key << ": slot order is drawing order";
      ASSERT_NE(canvas().selected(), nullptr);
      EXPECT_EQ(canvas().selected()->m_structJewel.itemAddID, ids[1]) << "the moved jewel stays selected";
    }
}

TEST_F(EditorTools, ReorderSurvivesADeletionAndGoesIntoTheSaveFile) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(add(100000 + i).m_structJewel.itemAddID);
  canvas().setSelect(&view(0));
  canvas().onFrontBtn();         // 1 2 3 4 0
  canvas().setSelect(&view(4));  // the slot of jewel 4 now holds jewel 0
  EXPECT_EQ(canvas().selected()->m_structJewel.itemAddID, ids[0]);
  canvas().setSelect(&view(3));
  canvas().onToBackBtn();  // jewel 4 (in slot 3) to the back: 4 1 2 3 0
  const std::vector<int32_t> order{ids[4], ids[1], ids[2], ids[3], ids[0]};
  EXPECT_EQ(listIds(), order);
  // Delete jewel 2; the rebuild in slot order keeps the rest in order.
  for (auto* v : views(canvas()))
    if (v->m_structJewel.itemAddID == ids[2]) v->doDel();
  wait(0.2f);
  const std::vector<int32_t> kept{ids[4], ids[1], ids[3], ids[0]};
  EXPECT_EQ(listIds(), kept);
  EXPECT_EQ(viewIds(), kept);
  util_SaveData::clearTable();
  doSaveData(canvas());
  const saveItemInfo& saved = util_SaveData::g_saveItemInfoArr[0];
  ASSERT_EQ(saved.jitemCnt, 4);
  const int32_t items[] = {100004, 100001, 100003, 100000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(saved.structJewelArr[size_t(i)].itemID, items[i]) << "file order, jewel " << i;
}

TEST_F(EditorTools, EditButtonsRepeatWhileHeldAndSpeedUp) {
  add();
  Renderer& r = engine().renderer();
  const Vec2 px = r.uiToPixels(obj("m_btnPanelMove/onupBtn").worldCentre());
  auto hold = [&](float seconds) {
    engine().pointerDown(px);
    std::vector<int> pressesAt;  // frame of each nudge
    const float y0 = slot(0).pos.y;
    float last = y0;
    const int frames = int(seconds * 60 + 0.5f);
    for (int f = 1; f <= frames; ++f) {
      step();
      if (slot(0).pos.y != last) {
        pressesAt.push_back(f);
        last = slot(0).pos.y;
      }
    }
    engine().pointerUp(px);
    step();
    return std::make_pair(pressesAt, int((slot(0).pos.y - y0) / 5 + 0.5f));
  };
  {
    auto [at, total] = hold(0.1f);
    EXPECT_TRUE(at.empty()) << "nothing while held briefly";
    EXPECT_EQ(total, 1) << "a short press is one press, on release";
  }
  {
    auto [at, total] = hold(0.35f);
    EXPECT_TRUE(at.empty()) << "no repeat before 0.4 s";
    EXPECT_EQ(total, 1);
  }
  {
    auto [at, total] = hold(2.0f);
    ASSERT_GE(at.size(), 8u);
    EXPECT_NEAR(at[0], 24, 1) << "the first repeat comes at 0.4 s";
    EXPECT_EQ(total, int(at.size())) << "the release adds no press after repeats";
    EXPECT_GT(at[1] - at[0], at.back() - at[at.size() - 2]) << "repeats speed up";
  }
  // The scale and turn buttons repeat too; the delete button does not.
  for (const char* name : {"onzoomBtn", "onpannBtn", "onRRoBtn", "onLRoBtn"})
    EXPECT_TRUE(obj("m_moveBtnPanel/" + std::string(name)).get<Button>()->repeats) << name;
  EXPECT_FALSE(obj("m_moveBtnPanel/onDelBtn").get<Button>()->repeats);
}

TEST_F(EditorTools, TheDeleteZoneShowsWhileDraggingAndLightsWhenTheDropWouldDelete) {
  pref_jewelItemPanel& v = add();
  Object& zone = obj("m_deleteZone");
  EXPECT_FALSE(zone.activeInHierarchy());
  Shape& shape = *zone.get<Shape>();
  const Vec2 start = v.object().worldCentre();
  v.beginDrag({{}, start, start});
  EXPECT_TRUE(zone.activeInHierarchy());
  const float dim = shape.fill.a;
  // World y for a jewel-layer y: the design view sits at y 580 with scale 0.6.
  struct Case {
    float layerY;
    bool lit;
  } cases[] = {{-1129, false}, {-1131, true}, {0, false}, {-2000, true}};
  for (auto& c : cases) {
    v.drag({{}, {0, 580 + 0.6f * c.layerY}, start});
    EXPECT_NEAR(v.object().position.y, c.layerY, 0.1f);
    EXPECT_EQ(shape.fill.a > dim, c.lit) << c.layerY;
  }
  v.endDrag({{}, {0, 580 + 0.6f * -1129}, start});
  EXPECT_FALSE(zone.activeInHierarchy());
  EXPECT_EQ(usedSlots(), 1);
  // The zone covers the whole band that deletes: its top edge is the bound.
  EXPECT_FLOAT_EQ(zone.position.y + zone.size.y / 2, obj_tiaraPanel::kDeleteBelowY);
}

}  // namespace
