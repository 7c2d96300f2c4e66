// Guards against: jewels not taking the lowest free slot or going past 100; a rebuild that
// leaves a jewel selected, duplicates views when a palette press falls inside the 0.1 s
// window, or loses the edit ids' uniqueness; the remembered scale applying to the wrong kind
// of jewel or surviving a clear; a load over a fuller canvas leaving stale views or flags;
// secondary canvases writing the design model or taking touches; edit keys acting with no
// jewel selected, while a colour field takes typed text, or behind a dialog; undo, redo,
// duplicate and the order keys acting behind a modal panel; a colour field
// being typed in that does not count as typing (the browser's on-screen keyboard) or still
// does once its panel is hidden.
#include <functional>

#include "editor/EditorLayouts.h"
#include "platform/ColorPicker.h"
#include "tests/app/editor/EditorFixture.h"

class Canvas : public EditorFixture {};

TEST_F(Canvas, JewelsTakeTheLowestFreeSlotUpToOneHundred) {
  for (int i = 0; i < 3; ++i) add();
  view(1).doDel();
  wait(0.12f);
  EXPECT_EQ(add().m_setIndex, 1) << "a freed slot is reused first";
  EXPECT_EQ(add().m_setIndex, 3);
  while (usedSlots() < 99) add();
  add();
  EXPECT_EQ(usedSlots(), 100);
  EXPECT_EQ(canvas().m_cntText->text(), "100 / 100");
  const int32_t nextId = canvas().m_addItemID;
  panel().doSelect(100000, 10, 1, 1.0f);
  EXPECT_EQ(usedSlots(), 100);
  EXPECT_EQ(views(canvas()).size(), 100u);
  EXPECT_EQ(canvas().m_addItemID, nextId) << "a refused add hands out no edit id";
}

TEST_F(Canvas, NewJewelIsSelectedAtTheOriginAndUnfoldsTheDirectionPad) {
  pref_jewelItemPanel& a = add();
  canvas().offzyuuziBtn();
  EXPECT_FALSE(visible("m_btnPanelMove"));
  pref_jewelItemPanel& b = add(100001);
  EXPECT_EQ(canvas().selected(), &b);
  EXPECT_FALSE(a.m_waku->activeSelf());
  EXPECT_TRUE(b.m_waku->activeSelf());
  EXPECT_EQ(slot(1).pos, (Vec2{0, 0}));
  EXPECT_EQ(slot(1).itemColor2, (Color{0, 0, 0, 0}));
  EXPECT_TRUE(visible("m_moveBtnPanel"));
  EXPECT_TRUE(visible("m_btnPanelMove"));
  EXPECT_FALSE(visible("m_zyuuziBtnOn"));
  EXPECT_TRUE(visible("m_zyuuziBtnOff"));
}

TEST_F(Canvas, TappingAJewelSelectsOnlyItAndKeepsThePadFolded) {
  add();
  add();
  view(1).object().position = {400, 0, 0};
  canvas().offzyuuziBtn();
  canvas().offWaku();
  run("tap jewel_slot0\ntap jewel_slot1\n");
  EXPECT_EQ(canvas().selected(), &view(1));
  EXPECT_FALSE(view(0).m_waku->activeSelf());
  EXPECT_TRUE(view(1).m_waku->activeSelf());
  EXPECT_TRUE(visible("m_moveBtnPanel"));
  EXPECT_FALSE(visible("m_btnPanelMove"));
  EXPECT_TRUE(visible("m_zyuuziBtnOn"));
}

TEST_F(Canvas, DeletionRebuildsEveryViewFromTheModelATenthOfASecondLater) {
  for (int i = 0; i < 5; ++i) add();
  view(3).onRightBtn();
  canvas().setSelect(&view(2));
  run("tap onDelBtn\n");
  EXPECT_FALSE(visible("m_moveBtnPanel"));
  EXPECT_EQ(canvas().m_cntText->text(), "4 / 100");
  EXPECT_TRUE(views(canvas()).empty());
  wait(0.05f);
  EXPECT_TRUE(views(canvas()).empty());
  wait(0.06f);
  auto rebuilt = views(canvas());
  ASSERT_EQ(rebuilt.size(), 4u);
  EXPECT_EQ(canvas().selected(), nullptr);
  for (auto* v : rebuilt) EXPECT_FALSE(v->m_waku->activeSelf());
  EXPECT_EQ(add().m_setIndex, 2);

  // Edit ids stay unique: moving one jewel moves only its own list entry.
  view(4).onupBtn();
  std::vector<int32_t> ids;
  for (auto& e : canvas().jewels()) ids.push_back(e.itemAddID);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  for (auto& e : canvas().jewels()) {
    const Vec2 want = e.indexPos == 4 ? Vec2{0, 5} : e.indexPos == 3 ? Vec2{5, 0} : Vec2{0, 0};
    EXPECT_EQ(e.pos, want) << "slot " << e.indexPos;
  }
}

TEST_F(Canvas, APalettePressInsideTheRebuildWindowBuildsTheViewsOnce) {
  for (int i = 0; i < 3; ++i) add();
  view(0).doDel();
  add();  // the list is empty: this press rebuilds at once, then adds
  EXPECT_EQ(views(canvas()).size(), 3u);
  wait(0.2f);
  EXPECT_EQ(views(canvas()).size(), 3u);
  EXPECT_EQ(canvas().jewels().size(), 3u);
  EXPECT_EQ(usedSlots(), 3);
}

TEST_F(Canvas, RememberedScaleAppliesOnlyToTheKindLastEdited) {
  pref_jewelItemPanel& a = add(100000, 1.0f);
  for (int i = 0; i < 25; ++i) a.onzoomBtn();
  const float edited = a.m_nowSacle;
  EXPECT_EQ(add(100000, 1.0f).m_nowSacle, edited);
  pref_jewelItemPanel& other = add(100001, 0.8f);
  EXPECT_EQ(other.m_nowSacle, 0.8f);
  other.onLeftBtn();  // any edit, even a nudge, moves the memory to its kind
  EXPECT_EQ(add(100000, 1.0f).m_nowSacle, 1.0f);
  EXPECT_EQ(add(100001, 0.8f).m_nowSacle, 0.8f);
}

TEST_F(Canvas, ClearingEmptiesTheDesignButKeepsTheBaseAndColours) {
  panel().doSelect(10002, 1, 3, 1.0f);
  util_ItemInfo::g_baseColor2 = {0.1f, 0.2f, 0.3f, 1};
  panel().onNextBtn();
  pref_jewelItemPanel& a = add();
  for (int i = 0; i < 5; ++i) a.onzoomBtn();
  add();
  run("tap delAllJW\n");
  EXPECT_TRUE(views(canvas()).empty());
  EXPECT_EQ(canvas().selected(), nullptr);
  EXPECT_TRUE(canvas().jewels().empty());
  EXPECT_EQ(usedSlots(), 0);
  EXPECT_EQ(slot(0).itemID, 0) << "the records are replaced, not only unflagged";
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 0);
  EXPECT_EQ(util_ItemInfo::g_baseID, 10002);
  EXPECT_EQ(util_ItemInfo::g_baseColor2, (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(canvas().m_PreItemID, 0);
  // Our clear-all control also refreshes the count and hides the move buttons.
  EXPECT_EQ(canvas().m_cntText->text(), "0 / 100");
  EXPECT_FALSE(visible("m_moveBtnPanel"));
  EXPECT_EQ(add(100000, 1.0f).m_nowSacle, 1.0f) << "the remembered scale is forgotten";
}

TEST_F(Canvas, LoadingThreeJewelsOverTenShowsExactlyThree) {
  for (int i = 0; i < 10; ++i) add(100000 + i);
  // What a load does through the canvas: drop the views, replace the model, redraw.
  obj_tiaraPanel& c = canvas();
  c.delAllJWSub2();
  util_ItemInfo::g_objsExist = {};
  for (int i = 0; i < 3; ++i) {
    structJewel r;
    r.itemID = 100020 + i;
    r.scale = 1;
    r.pos = {-300.0f + 300 * i, 100};
    r.itemColor1 = {1, 0, 0, 1};
    r.indexPos = i;
    r.itemAddID = c.m_addItemID++;
    util_ItemInfo::g_structJewelArr[size_t(i)] = r;
    util_ItemInfo::g_objsExist[size_t(i)] = true;
  }
  util_ItemInfo::m_nowItemCnt = 3;
  c.showPanelSub();
  auto shown = views(c);
  ASSERT_EQ(shown.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[size_t(i)]->m_setIndex, i);
    EXPECT_EQ(shown[size_t(i)]->object().position.x, -300.0f + 300 * i);
    EXPECT_FALSE(shown[size_t(i)]->m_waku->activeSelf());
  }
  EXPECT_EQ(c.selected(), nullptr);
  EXPECT_EQ(c.jewels().size(), 3u);
  EXPECT_EQ(usedSlots(), 3);
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 3);
  EXPECT_EQ(add().m_setIndex, 3);
}

TEST_F(Canvas, SecondaryCanvasOnlyDisplays) {
  add();
  const structJewel before = slot(0);
  obj_tiaraPanel& side = buildTiaraCanvas(engine().root(), "side", false);
  side.object().position = {0, -2000, 0};  // off the main canvas
  structJewel r;
  r.itemID = 100005;
  r.scale = 1;
  side.addItem(r);
  ASSERT_EQ(views(side).size(), 1u);
  pref_jewelItemPanel& v = *views(side)[0];
  EXPECT_EQ(usedSlots(), 1) << "a secondary canvas never sets the model's flags";
  EXPECT_EQ(util_ItemInfo::m_nowItemCnt, 1);
  v.onRightBtn();  // its edits reach its own list only
  EXPECT_EQ(slot(0).pos, before.pos);
  EXPECT_EQ(side.m_listJewel[0].pos, (Vec2{5, 0}));
  EXPECT_FALSE(side.m_PreisPreSelect);
  EXPECT_FALSE(v.m_itemImg->raycastTarget) << "its jewels take no touches";
  EXPECT_FALSE(side.keyDown(SDLK_DELETE));
}

TEST_F(Canvas, DesktopKeysDriveTheSelectedJewel) {
  struct Case {
    SDL_Keycode key;
    Vec2 pos;
    float scale, rotate;
  } cases[] = {
      {SDLK_UP, {0, 5}, 1, 0},           {SDLK_DOWN, {0, -5}, 1, 0},        {SDLK_LEFT, {-5, 0}, 1, 0},
      {SDLK_RIGHT, {5, 0}, 1, 0},        {SDLK_PLUS, {0, 0}, 1.02f, 0},     {SDLK_EQUALS, {0, 0}, 1.02f, 0},
      {SDLK_KP_PLUS, {0, 0}, 1.02f, 0},  {SDLK_MINUS, {0, 0}, 0.98f, 0},    {SDLK_KP_MINUS, {0, 0}, 0.98f, 0},
      {SDLK_LEFTBRACKET, {0, 0}, 1, -5}, {SDLK_RIGHTBRACKET, {0, 0}, 1, 5},
  };
  for (auto& c : cases) {
    pref_jewelItemPanel& v = addRecord(1, 0, {0, 0});
    EXPECT_TRUE(canvas().keyDown(c.key));
    EXPECT_EQ(v.object().position.x, c.pos.x) << SDL_GetKeyName(c.key);
    EXPECT_EQ(v.object().position.y, c.pos.y) << SDL_GetKeyName(c.key);
    EXPECT_EQ(v.m_nowSacle, c.scale) << SDL_GetKeyName(c.key);
    EXPECT_EQ(v.m_rotate, c.rotate) << SDL_GetKeyName(c.key);
  }
  for (SDL_Keycode del : {SDLK_DELETE, SDLK_BACKSPACE}) {
    canvas().setSelect(views(canvas())[0]);
    const int before = usedSlots();
    engine().key(del);
    EXPECT_EQ(usedSlots(), before - 1);
    wait(0.12f);
  }
  EXPECT_FALSE(canvas().keyDown(SDLK_UP)) << "nothing selected after a deletion";
  pref_jewelItemPanel& v = add();
  panel().m_colorPicker->pointerDown({{}, panel().m_colorPicker->object().worldPoint({440, 0}), {}});
  ASSERT_TRUE(panel().m_colorPicker->editing());
  engine().key(SDLK_BACKSPACE);
  EXPECT_EQ(canvas().selected(), &v) << "Backspace while typing a colour edits the text, not the design";
}

TEST_F(Canvas, EditKeysLeaveTheJewelAloneWhileAFieldOrAPanelHasTheUser) {
  // Typing in any picker's hex field: the keys are the field's, whichever panel it is on.
  struct Case {
    const char* picker;
    const char* open;   // the call that shows its panel, if it starts hidden
    const char* close;  // the call that hides it again
  } cases[] = {{"m_obj_selectPanel/m_colorPicker", "", "obj_selectPanel.hidePanel"},
               {"m_backColorPicker", "go_Main.onBackcolor", "obj_backColorPanel.hidePanel"},
               {"m_backColorPicker2", "go_Main.onBackcolor", "obj_backColorPanel.hidePanel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picker);
    pref_jewelItemPanel& v = add();
    if (*c.open) run(std::string("call ") + c.open);
    auto* p = obj(c.picker).get<ColorPicker>();
    ASSERT_NE(p, nullptr);
    p->pointerDown({{}, p->object().worldPoint({p->object().size.x / 2 - 10, 0}), {}});
    ASSERT_TRUE(p->editing());
    EXPECT_TRUE(engine().typing()) << "the browser shows its on-screen keyboard for the field";
    for (SDL_Keycode k : {SDLK_BACKSPACE, SDLK_DELETE, SDLK_LEFT, SDLK_PLUS}) engine().key(k);
    EXPECT_EQ(canvas().selected(), &v);
    EXPECT_EQ(v.object().position.x, 0);
    // Hiding the picker's panel ends the typing, and the keys come back to the jewel.
    run(std::string("call ") + c.close);
    EXPECT_FALSE(p->editing());
    EXPECT_FALSE(engine().typing());
    engine().key(SDLK_RIGHT);
    EXPECT_EQ(v.object().position.x, 5);
    run("call obj_selectPanel.showPanel");
  }
  // A dialog over the design: Delete does not reach the jewel hidden behind it.
  pref_jewelItemPanel& v = add();
  run("call go_Main.onLoad");
  const int before = usedSlots();
  engine().key(SDLK_DELETE);
  EXPECT_EQ(usedSlots(), before);
  EXPECT_EQ(canvas().selected(), &v);
}

// Undo, redo, duplicate, the order keys and the edit keys act on the editor only: while a
// question, a list, the gallery, the upload panel or a message covers it, they change nothing
// (two undos behind "Save this design?" once led to a save of no jewels).
TEST_F(Canvas, KeysDoNothingWhileAModalPanelIsOpen) {
  struct Case {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"the save question", [this] { run("call go_Main.onSave\n"); }},
      {"the save list", [this] { run("call go_Main.onLoad\n"); }},
      {"the gallery", [this] { main->m_obj_networkPanel->openPanl(); }},
      {"the upload panel", [this] { main->m_obj_sharePanel->openPanl(); }},
      {"a message", [this] { main->m_obj_msgPanel->openPanl("item full"); }},
      {"a question", [this] { main->m_restorePanel->openPanl("Restore your last design?", {}, {}); }},
  };
  const std::pair<SDL_Keycode, Uint16> keys[] = {
      {SDLK_z, KMOD_LCTRL},   {SDLK_y, KMOD_LCTRL},         {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT},
      {SDLK_d, KMOD_LCTRL},   {SDLK_PAGEUP, KMOD_NONE},     {SDLK_HOME, KMOD_NONE},
      {SDLK_END, KMOD_NONE},  {SDLK_DELETE, KMOD_NONE},     {SDLK_UP, KMOD_NONE},
      {SDLK_PLUS, KMOD_NONE}, {SDLK_LEFTBRACKET, KMOD_NONE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    util_ItemInfo::resetData();
    start();
    pref_jewelItemPanel& a = add(100000);
    wait(1);
    add(100001);
    wait(1);
    canvas().setSelect(&a);
    const std::string design = util_ItemInfo::toJson().dump();
    canvas().history()->flush();
    const size_t steps = canvas().history()->size();
    c.open();
    step();
    for (auto [key, mods] : keys) engine().key(key, mods);
    wait(0.2f);
    EXPECT_EQ(util_ItemInfo::toJson().dump(), design);
    canvas().history()->flush();
    EXPECT_EQ(canvas().history()->size(), steps) << "nothing undone, nothing noted";
    EXPECT_TRUE(canvas().history()->canUndo());
    EXPECT_FALSE(canvas().history()->canRedo());
  }
}
