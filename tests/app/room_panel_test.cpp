// Guards the editor's "Design together" button, the room's badge and its two panels against: a
// button or badge that lies off the screen, under another control or over the canvas, the top
// bar, the move buttons or the palettes in any arrangement (phone and tablet, both
// orientations); a text that does not fit its place; a tap on the button that does not reach
// the room's operation through the input router (a finger that rests before it lifts); a code
// field that refuses what a person types for a code (lower case, I, L and O, dashes, a pasted
// link) or keeps what cannot be in one; the badge showing no code, no members or no
// "Reconnecting…" while away; Copy link and Share handing over something else than the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/RoomLayout.h"
#include "app/obj_roomPanel.h"
#include "platform/Button.h"
#include "platform/FontChain.h"
#include "platform/Renderer.h"
#include "platform/Shape.h"
#include "platform/Text.h"
#include "tests/app/app_test_support.h"

namespace {

using State = RoomSession::State;

struct Rect {
  float x0, y0, x1, y1;  // window points, y down
  bool overlaps(const Rect& o) const {
    return x0 < o.x1 - 0.5f && o.x0 < x1 - 0.5f && y0 < o.y1 - 0.5f && o.y0 < y1 - 0.5f;
  }
  bool inside(float w, float h) const { return x0 >= -0.5f && y0 >= -0.5f && x1 <= w + 0.5f && y1 <= h + 0.5f; }
};

constexpr Color kRed{0xE5 / 255.0f, 0x48 / 255.0f, 0x4D / 255.0f, 1},
    kBlue{0x3E / 255.0f, 0x63 / 255.0f, 0xDD / 255.0f, 1}, kGreen{0x30 / 255.0f, 0xA4 / 255.0f, 0x6C / 255.0f, 1};

// A room as the session would tell of it; a wide one has the widest code.
obj_roomPanel::View room(State state, int others, bool wide = false) {
  obj_roomPanel::View v;
  v.state = state;
  v.code = wide ? "WMWMWM" : "K7QX2M";
  v.link = "https://lumitrove.example/?room=" + v.code;
  v.mine = kRed;
  const Color colours[] = {kBlue, kGreen};
  for (int i = 0; i < others; ++i) v.others.push_back({i + 2, colours[i], 0});
  return v;
}

class RoomPanel : public apptest::EditorScreen {
 protected:
  obj_roomPanel& panel() { return *obj("m_obj_roomPanel").get<obj_roomPanel>(); }
  void startAt(int w, int h) {
    options().width = w;
    options().height = h;
    start();
  }
  // The room's operations of the editor screen, as the session's part names them, recording
  // each call.
  std::vector<std::string> calls;
  void recordRoomOps() {
    for (const char* name : {"onRoomCreate", "onRoomJoin", "onRoomLeave"})
      main->opWithArgs(name, [this, name](const OpArgs& a) {
        std::string c = name;
        for (const auto& s : a) c += " " + s;
        calls.push_back(c);
      });
  }
  Rect rectOf(const Object& o) {
    const float x0 = -o.pivot.x * o.size.x, y0 = -o.pivot.y * o.size.y;
    const Vec2 a = engine().uiToWindow(o.worldPoint({x0, y0}));
    const Vec2 b = engine().uiToWindow(o.worldPoint({x0 + o.size.x, y0 + o.size.y}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // A press that rests before it lifts, at the object's centre, through the input router.
  void restingTap(const std::string& name) {
    const Vec2 px = engine().renderer().uiToPixels(obj(name).worldCentre());
    engine().pointerDown(px);
    wait(0.8f);
    engine().pointerUp(px);
    step();
  }
  // Every shown text under `o` fits its rectangle on one line (or, wrapped, in its height).
  void expectTextsFit(Object& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* t = o.get<Text>(); t && !t->text().empty()) {
      FontChain& fonts = engine().renderer().fonts();
      const int px = int(t->fontSize);
      SDL_Surface* s = fonts.render(t->text(), px, t->bold, int(o.size.x), FontChain::Align::Center);
      ASSERT_NE(s, nullptr) << t->text();
      EXPECT_LE(s->w, o.size.x + 1) << o.path() << " \"" << t->text() << "\"";
      EXPECT_LE(s->h, o.size.y + 1) << o.path() << " \"" << t->text() << "\"";
      if (t->text().find('\n') == std::string::npos && o.size.y < 2.2f * t->fontSize) {
        SDL_Surface* line = fonts.render(t->text(), px, t->bold, 100000, FontChain::Align::Left);
        EXPECT_LE(line->w, o.size.x + 1) << o.path() << " keeps to one line: \"" << t->text() << "\"";
        SDL_FreeSurface(line);
      }
      SDL_FreeSurface(s);
    }
    for (auto& c : o.children()) expectTextsFit(*c);
  }
  // The shown controls under `o`: on the screen, a finger wide, and reached by a tap at their centre.
  void expectControlsReachable(Object& o, int w, int h) {
    if (!o.activeInHierarchy()) return;
    if (o.get<Button>()) {
      const Rect r = rectOf(o);
      EXPECT_TRUE(r.inside(float(w), float(h))) << o.path();
      // A finger's 44 points where the screen is a phone's held upright (elsewhere the whole
      // screen's controls share the landscape's smaller scale).
      if (w == 390) {
        EXPECT_GE(r.x1 - r.x0, 44) << o.path();
        EXPECT_GE(r.y1 - r.y0, 44) << o.path();
      }
      Object* hit = engine().hitTest(o.worldCentre());
      EXPECT_TRUE(hit && hit->isWithin(&o)) << o.path() << " is covered by " << (hit ? hit->path() : "nothing");
    }
    for (auto& c : o.children()) expectControlsReachable(*c, w, h);
  }
};

TEST_F(RoomPanel, TheButtonTheBadgeAndThePanelsFitEveryArrangementWithoutCoveringAnything) {
  struct Size {
    int w, h;
  } sizes[] = {{390, 844}, {844, 390}, {820, 1180}, {1180, 820}, {540, 960}, {1280, 720}};
  for (const Size& sz : sizes) {
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    startAt(sz.w, sz.h);
    // A jewel selected, so that the move buttons are up too.
    run("call obj_selectPanel.onNextBtn\ntap jewel_100000\nwait 0.1");
    ASSERT_TRUE(visible("m_moveBtnPanel"));
    panel().showRoom(room(State::kIn, 2, true));
    step();
    ASSERT_TRUE(visible("onRoomBtn"));
    ASSERT_TRUE(visible("m_roomBadge"));
    const Rect button = rectOf(obj("onRoomBtn")), badge = rectOf(obj("m_roomBadge"));
    EXPECT_TRUE(button.inside(float(sz.w), float(sz.h)));
    EXPECT_TRUE(badge.inside(float(sz.w), float(sz.h)));
    EXPECT_FALSE(button.overlaps(badge));
    for (const char* other : {"m_stage/m_tiaraPanelRect/m_obj_tiaraPanel", "topBar", "m_moveBtnPanel/plate",
                              "m_obj_selectPanel", "onUndoBtn", "onRedoBtn", "onSymmetryBtn"}) {
      const Rect r = std::string(other) == "topBar" ? rectOf(obj("topBar/onReset")) : rectOf(obj(other));
      EXPECT_FALSE(button.overlaps(r)) << "the button over " << other;
      EXPECT_FALSE(badge.overlaps(r)) << "the badge over " << other;
    }
    for (auto& b : obj("topBar").children()) {
      if (!b->activeInHierarchy()) continue;
      EXPECT_FALSE(button.overlaps(rectOf(*b))) << b->path();
      EXPECT_FALSE(badge.overlaps(rectOf(*b))) << b->path();
    }
    expectControlsReachable(obj("onRoomBtn"), sz.w, sz.h);
    expectControlsReachable(obj("m_roomBadge"), sz.w, sz.h);
    expectTextsFit(obj("m_roomBadge"));
    // Away: "Reconnecting…" in the badge, where the dots were.
    panel().showRoom(room(State::kReconnecting, 2, true));
    step();
    expectTextsFit(obj("m_roomBadge"));
    // Each panel over the screen: every control on it reachable and every text fitting.
    panel().showRoom(room(State::kIn, 2, true));
    for (const char* which : {"m_roomInfo", "m_roomJoin"}) {
      SCOPED_TRACE(which);
      std::string(which) == "m_roomInfo" ? panel().openRoomPanel() : panel().openJoinPanel();
      step();
      ASSERT_TRUE(visible(which));
      expectControlsReachable(obj(which), sz.w, sz.h);
      expectTextsFit(obj(which));
      EXPECT_TRUE(rectOf(obj(std::string(which) + "/card")).inside(float(sz.w), float(sz.h)));
      std::string(which) == "m_roomInfo" ? panel().hideRoomPanel() : panel().hideJoinPanel();
    }
  }
}

TEST_F(RoomPanel, ARestingTapOnTheButtonOpensTheWayInAndItsButtonsReachTheRoomsOperations) {
  recordRoomOps();
  EXPECT_EQ(engine().input().tooltipShown(), "");
  restingTap("onRoomBtn");
  ASSERT_TRUE(visible("m_roomJoin"));
  restingTap("m_roomJoin/card/onRoomStart");
  EXPECT_FALSE(visible("m_roomJoin"));
  ASSERT_EQ(calls, std::vector<std::string>{"onRoomCreate"});
  // The session makes the room: the badge says so, then shows the code, and the room's panel
  // opens by itself with the code and the link.
  panel().showRoom(room(State::kCreating, 0));
  step();
  EXPECT_TRUE(visible("m_roomBadge"));
  EXPECT_EQ(obj("m_roomBadge/status").get<Text>()->text(), obj_roomPanel::kCreatingText);
  EXPECT_FALSE(visible("m_roomInfo"));
  panel().showRoom(room(State::kIn, 0));
  step();
  ASSERT_TRUE(visible("m_roomInfo"));
  EXPECT_EQ(obj("m_roomInfo/card/m_infoCode").get<Text>()->text(), "K7QX2M");
  EXPECT_EQ(obj("m_roomInfo/card/m_infoLink").get<Text>()->text(), "https://lumitrove.example/?room=K7QX2M");
  restingTap("m_roomInfo/card/hideRoomPanel");
  EXPECT_FALSE(visible("m_roomInfo"));
  // In a room the button and the badge open the room's panel; its Leave reaches the session.
  restingTap("onRoomBtn");
  EXPECT_TRUE(visible("m_roomInfo"));
  panel().hideRoomPanel();
  restingTap("m_roomBadge");
  ASSERT_TRUE(visible("m_roomInfo"));
  restingTap("m_roomInfo/card/onRoomLeaveBtn");
  EXPECT_FALSE(visible("m_roomInfo"));
  EXPECT_EQ(calls.back(), "onRoomLeave");
  panel().showRoom({});
  step();
  EXPECT_FALSE(visible("m_roomBadge"));
}

TEST_F(RoomPanel, TheWayInReachesTheScreensRoomSessionAndItsRefusalsShowInTheMessagePanel) {
  RoomSession& session = component<RoomSession>();
  std::vector<std::string> badge;  // what the badge said at each change of the session
  session.listen(main->handleAs<Component>(), [&] {
    badge.push_back(visible("m_roomBadge") ? obj("m_roomBadge/status").get<Text>()->text() : "hidden");
  });
  // A code that cannot be a room's: the session says so.
  restingTap("onRoomBtn");
  restingTap("m_roomJoin/card/m_roomCodeField");
  engine().textInput("k7q");
  restingTap("m_roomJoin/card/onRoomJoin");
  ASSERT_TRUE(visible("m_obj_msgPanel"));
  EXPECT_EQ(main->m_obj_msgPanel->m_expText->text(), RoomSession::kBadCodeText);
  ASSERT_TRUE(tap("m_obj_msgPanel/hidePanl"));
  // A whole code: the session joins (the badge says so) and, with no server to reach here,
  // gives up with its message, the badge gone.
  restingTap("onRoomBtn");
  restingTap("m_roomJoin/card/m_roomCodeField");
  engine().textInput("k7qx2m");
  restingTap("m_roomJoin/card/onRoomJoin");
  wait(0.2f);
  ASSERT_FALSE(badge.empty());
  EXPECT_EQ(badge.front(), obj_roomPanel::kJoiningText);
  EXPECT_EQ(badge.back(), "hidden");
  EXPECT_FALSE(visible("m_roomBadge"));
  EXPECT_TRUE(visible("m_obj_msgPanel"));
  EXPECT_EQ(session.state(), State::kIdle);
}

TEST_F(RoomPanel, TheCodeFieldTakesWhatAPersonTypesForACode) {
  struct Case {
    const char* kept;
    const char* typed;
    const char* code;
  } cases[] = {
      {"", "k7qx2m", "K7QX2M"},
      {"", "K7Q-X2M", "K7QX2M"},
      {"", "k7q x2m", "K7QX2M"},
      {"", "ILOo", "1100"},
      {"", "u", ""},
      {"", "k7qx2m99", "K7QX2M"},
      {"K7Q", "x2m", "K7QX2M"},
      {"K7QX2M", "z", "K7QX2M"},
      {"", "https://lumitrove.example/?room=k7qx2m", "K7QX2M"},
      {"AB", "/?room=K7QX2M&x=1", "K7QX2M"},
      {"", "é!?", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RoomCodeField::take(c.kept, c.typed), c.code) << c.kept << " + " << c.typed;

  // Typed into the panel's field: a tap gives it the keys (and the browser its keyboard), the
  // text goes in as typed, Backspace takes one back, Enter joins with the code as read.
  recordRoomOps();
  restingTap("onRoomBtn");
  ASSERT_TRUE(visible("m_roomJoin"));
  EXPECT_FALSE(engine().typing());
  restingTap("m_roomJoin/card/m_roomCodeField");
  EXPECT_TRUE(engine().typing());
  engine().textInput("k7q-");
  engine().textInput("x2mq");
  step();
  EXPECT_EQ(obj("m_roomCodeField/text").get<Text>()->text(), "K7QX2M");
  engine().key(SDLK_BACKSPACE);
  engine().textInput("l");
  EXPECT_EQ(panel().m_field->code(), "K7QX21");
  engine().key(SDLK_RETURN);
  step();
  EXPECT_FALSE(engine().typing());
  EXPECT_FALSE(visible("m_roomJoin"));
  EXPECT_EQ(calls, std::vector<std::string>{"onRoomJoin K7QX21"});
  // The Join button does the same; the field starts empty when the panel opens again.
  restingTap("onRoomBtn");
  EXPECT_EQ(panel().m_field->code(), "");
  restingTap("m_roomJoin/card/m_roomCodeField");
  engine().textInput("0o1i");
  restingTap("m_roomJoin/card/onRoomJoin");
  EXPECT_EQ(calls.back(), "onRoomJoin 0011");
}

TEST_F(RoomPanel, TheBadgeShowsTheCodeTheMembersAndReconnectingWhileAway) {
  panel().showRoom(room(State::kIn, 2));
  step();
  EXPECT_EQ(obj("m_roomBadge/code").get<Text>()->text(), "K7QX2M");
  // Own dot first, then the others by member number; no fourth.
  std::vector<Color> dots;
  for (int i = 0; i < obj_roomPanel::kMaxMembers; ++i)
    if (visible("m_roomBadge/dot" + std::to_string(i)))
      dots.push_back(obj("m_roomBadge/dot" + std::to_string(i)).get<Shape>()->fill);
  EXPECT_EQ(dots, (std::vector<Color>{kRed, kBlue, kGreen}));
  EXPECT_EQ(obj("m_roomBadge/status").get<Text>()->text(), "");
  panel().showRoom(room(State::kReconnecting, 2));
  step();
  EXPECT_EQ(obj("m_roomBadge/status").get<Text>()->text(), "Reconnecting…");
  EXPECT_FALSE(visible("m_roomBadge/dot0"));
  EXPECT_EQ(obj("m_roomBadge/code").get<Text>()->text(), "K7QX2M");
}

TEST_F(RoomPanel, CopyLinkAndShareHandOverTheRoomsLink) {
  panel().showRoom(room(State::kIn, 1));
  panel().openRoomPanel();
  step();
  restingTap("m_roomInfo/card/onRoomCopy");
  ASSERT_FALSE(engine().clipboard().copied().empty());
  EXPECT_EQ(engine().clipboard().copied().back(), "https://lumitrove.example/?room=K7QX2M");
  EXPECT_TRUE(visible("m_undoNotice"));
  restingTap("m_roomInfo/card/onRoomShare");
  EXPECT_FALSE(visible("m_roomInfo")) << "the picture is of the design, not of the panel";
  run("wait 1");
  ASSERT_EQ(engine().shareSheet().shared().size(), 1u);
  const auto& s = engine().shareSheet().shared().back();
  EXPECT_EQ(s.url, "https://lumitrove.example/?room=K7QX2M");
  EXPECT_NE(s.text.find("K7QX2M"), std::string::npos);
  EXPECT_FALSE(s.pngPath.empty());
}

}  // namespace
