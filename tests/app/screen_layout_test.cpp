// Guards the editor's layout on phones and tablets in both orientations against: a control
// smaller than a finger (44 points) on a 390 x 844 phone, in any state of the screen (palettes,
// a selected jewel, preview, the background panel, the save list and its questions, the
// gallery, the small panels, the tutorial); a control that lies partly off the screen or under
// another; the top bar, the canvas, the jewel buttons and the palettes overlapping; in
// landscape the canvas not beside the panels; in portrait the canvas not growing into the spare
// height; and the backdrop leaving bands of the empty screen, which the shared picture shows.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/CanvasControl.h"
#include "platform/Button.h"
#include "platform/ScrollList.h"
#include "tests/support/AppScreen.h"

namespace {

struct Rect {
  float x0, y0, x1, y1;  // window points, y down
  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
  bool overlaps(const Rect& o) const {
    return x0 < o.x1 - 0.5f && o.x0 < x1 - 0.5f && y0 < o.y1 - 0.5f && o.y0 < y1 - 0.5f;
  }
};

class ScreenLayout : public lumitest::AppScreen {
 public:
  // For the table's steps.
  using AppScreen::obj;
  using AppScreen::run;
  using AppScreen::step;

 protected:
  void startAt(int w, int h, const std::string& scene = "S_Main", int32_t tutorial = 2) {
    options().width = w;
    options().height = h;
    options().scene = scene;
    options().tutorial = tutorial;
    start();
  }
  Rect rectOf(const Object& o) {
    const float x0 = -o.pivot.x * o.size.x, y0 = -o.pivot.y * o.size.y;
    const Vec2 a = engine().uiToWindow(o.worldPoint({x0, y0}));
    const Vec2 b = engine().uiToWindow(o.worldPoint({x0 + o.size.x, y0 + o.size.y}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  Rect rectOf(const std::string& name) { return rectOf(obj(name)); }
  // Every shown control (an object with a button) outside the design's own jewels.
  std::vector<Object*> controls() {
    std::vector<Object*> out;
    const Object* design = engine().root().findPath("m_stage/m_tiaraPanelRect/m_obj_tiaraPanel");
    std::function<void(Object&)> walk = [&](Object& o) {
      if (!o.activeInHierarchy() || o.destroying() || &o == design) return;
      if (o.get<Button>()) out.push_back(&o);
      for (auto& c : o.children()) walk(*c);
    };
    walk(engine().root());
    return out;
  }
  // The controls of a scroll list that lie in its window (the rest are scrolled out of sight).
  bool scrolledAway(Object& o) {
    for (Object* p = o.parent(); p; p = p->parent())
      if (p->get<ScrollList>()) {
        const Rect list = rectOf(*p), r = rectOf(o);
        return r.y0 < list.y0 - 0.5f || r.y1 > list.y1 + 0.5f || r.x0 < list.x0 - 0.5f || r.x1 > list.x1 + 0.5f;
      }
    return false;
  }
};

TEST_F(ScreenLayout, EveryControlOnA390By844PhoneIsAFingerWideAndOnTheScreen) {
  constexpr int kW = 390, kH = 844;
  constexpr float kFinger = 44;
  struct State {
    const char* name;
    std::function<void(ScreenLayout&)> enter;
    bool modal;  // a dialog or the tutorial covers the rest
  };
  const auto show = [](const char* panel) {
    return [panel](ScreenLayout& t) {
      t.obj(panel).setActive(true);
      t.step();
    };
  };
  const State states[] = {
      {"base palette", [](ScreenLayout&) {}, false},
      {"jewel palette, a jewel selected",
       [](ScreenLayout& t) { t.run("call obj_selectPanel.onNextBtn\ntap jewel_100000\nwait 0.1"); }, false},
      {"preview",
       [](ScreenLayout& t) {
         t.run("call obj_selectPanel.onNextBtn\ntap m_previewBtn\nwait 0.5\ntap m_swBack\nwait 0.5");
       },
       false},
      {"background panel (over the selection panel)",
       [](ScreenLayout& t) { t.run("tap topBar/onBackcolor\nwait 0.2"); }, true},
      {"save question", [](ScreenLayout& t) { t.run("tap topBar/onSave\nwait 0.2"); }, true},
      {"save list with a design",
       [](ScreenLayout& t) { t.run("tap topBar/onSave\ntap doSave\nwait 0.2\ntap topBar/onLoad\nwait 0.3"); }, true},
      {"gallery with its entries",
       [](ScreenLayout& t) {
         t.obj("m_obj_networkPanel").setActive(true);
         for (const char* n : {"m_leftBtn", "m_rightBtn"}) t.obj(n).setActive(true);
         for (int i = 0; i < 6; ++i) t.obj("m_pref_networkPanel" + std::to_string(i)).setActive(true);
         t.obj("m_dlDataKakuninnPanel").setActive(false);
         t.obj("m_tuuhouKakuninnPanel").setActive(false);
         t.obj("m_obj_networkPanel/m_Indicator").setActive(false);
         t.step();
       },
       true},
      {"download question", show("m_dlDataKakuninnPanel"), true},
      {"message", show("m_obj_msgPanel"), true},
      {"other apps", show("m_obj_gamePanel"), true},
      {"review", show("m_obj_reviewPanel"), true},
      {"new version", show("m_newVarAppPael"), true},
      {"restore question", show("m_restorePanel"), true},
      {"upload question", show("m_obj_sharePanel"), true},
      {"undo notice", show("m_undoNotice"), false},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    startAt(kW, kH);
    s.enter(*this);
    int checked = 0;
    for (Object* o : controls()) {
      if (scrolledAway(*o)) continue;
      const Rect r = rectOf(*o);
      ++checked;
      EXPECT_GE(r.w(), kFinger) << o->path();
      EXPECT_GE(r.h(), kFinger) << o->path();
      EXPECT_TRUE(r.x0 >= -0.5f && r.y0 >= -0.5f && r.x1 <= kW + 0.5f && r.y1 <= kH + 0.5f)
          << o->path() << " at " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
      if (s.modal) continue;
      // What a finger at its centre reaches: itself, or something of its own.
      Object* hit = engine().hitTest(o->worldCentre());
      EXPECT_TRUE(hit && hit->isWithin(o)) << o->path() << " is covered by " << (hit ? hit->path() : "nothing");
    }
    EXPECT_GT(checked, 3);
  }
  // The title screen, and the tutorial's first step over the editor.
  for (int32_t tutorial : {2, 0}) {
    startAt(kW, kH, tutorial ? "S_Start" : "S_Main", tutorial);
    for (Object* o : controls()) {
      const Rect r = rectOf(*o);
      if (scrolledAway(*o)) continue;
      EXPECT_TRUE(r.w() >= kFinger && r.h() >= kFinger) << o->path();
    }
  }
}

TEST_F(ScreenLayout, TheCanvasTakesTheSpareRoomBesideOrBetweenThePanels) {
  struct Case {
    int w, h;
    bool landscape;
  } cases[] = {{390, 844, false}, {844, 390, true}, {820, 1180, false}, {1180, 820, true}, {540, 960, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    startAt(c.w, c.h);
    run("call obj_selectPanel.onNextBtn\ntap jewel_100000\nwait 0.1");
    ASSERT_TRUE(visible("m_moveBtnPanel"));
    const Rect design = rectOf(canvas().object()), top = rectOf("topBar/onReset"), share = rectOf("topBar/onShare2"),
               moves = rectOf("m_moveBtnPanel/plate"), panel = rectOf("m_obj_selectPanel");
    for (const Rect* r : {&design, &top, &share, &moves, &panel})
      EXPECT_TRUE(r->x0 >= -0.5f && r->y0 >= -0.5f && r->x1 <= c.w + 0.5f && r->y1 <= c.h + 0.5f);
    EXPECT_FALSE(design.overlaps(top) || design.overlaps(share) || design.overlaps(moves) || design.overlaps(panel));
    EXPECT_FALSE(moves.overlaps(panel));
    EXPECT_EQ(component<CanvasControl>().frame().landscape, c.landscape);
    if (c.landscape) {
      EXPECT_LE(design.x1, panel.x0) << "the canvas stands beside the panels";
      EXPECT_GT(design.w(), 0.55f * panel.x0) << "and takes the width they leave";
    } else {
      EXPECT_LE(design.y1, moves.y0) << "the canvas stands above the panels";
    }
    // The backdrop and the background's layers reach every edge.
    for (const char* layer : {"m_toumeiImg", "m_obj_backImg", "m_obj_backImg2"}) {
      const Rect r = rectOf(layer);
      EXPECT_TRUE(r.x0 <= 0.5f && r.y0 <= 0.5f && r.x1 >= c.w - 0.5f && r.y1 >= c.h - 0.5f) << layer;
    }
  }
  // A tall phone's spare height goes to the canvas: larger than on a 9:16 phone as wide.
  startAt(390, 694);
  const float at916 = rectOf(canvas().object()).h();
  startAt(390, 844);
  EXPECT_GT(rectOf(canvas().object()).h(), 1.15f * at916);
}

TEST_F(ScreenLayout, TheSharedPictureShowsTheBackgroundToEveryEdge) {
  for (auto [w, h] : {std::pair{390, 844}, std::pair{844, 390}, std::pair{820, 1180}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    startAt(w, h);
    run("call go_Main.onTest\nwait 0.1");
    SDL_Surface* raw = IMG_Load(tmp.file("image.png").c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(s->w, w);
    const Color ground = engine().clearColor;
    const auto isGround = [&](int x, int y) {
      const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
      return std::abs(p[0] - int(ground.r * 255)) < 3 && std::abs(p[1] - int(ground.g * 255)) < 3 &&
             std::abs(p[2] - int(ground.b * 255)) < 3;
    };
    // The corners (and the middles of the edges) show the background, not the empty screen.
    for (auto [x, y] : {std::pair{1, 1}, std::pair{w - 2, 1}, std::pair{1, h - 2}, std::pair{w - 2, h - 2},
                        std::pair{w / 2, 1}, std::pair{1, h / 2}})
      EXPECT_FALSE(isGround(x, y)) << x << "," << y;
    SDL_FreeSurface(s);
  }
}

TEST_F(ScreenLayout, TheScalerMatchesTheScreensShapeAndLandscapeShowsAFixedHeight) {
  struct Case {
    int w, h;
    float match, pixelsPerUnit;
  } cases[] = {{1080, 1920, 0, 0.75f},
               {1536, 2048, 1, 0.8f},
               {390, 844, 0, 390.0f / 1440},
               {844, 390, 1, 390.0f / 1760},
               {1180, 820, 1, 820.0f / 1760}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    startAt(c.w, c.h);
    EXPECT_FLOAT_EQ(engine().renderer().scaler().match, c.match);
    EXPECT_NEAR(engine().renderer().pixelsPerUnit(), c.pixelsPerUnit, 1e-4);
  }
  // The title screen keeps the 9:16 column in landscape.
  startAt(844, 390, "S_Start");
  EXPECT_NEAR(engine().renderer().pixelsPerUnit(), 390.0f / 2560, 1e-4);
}

}  // namespace
