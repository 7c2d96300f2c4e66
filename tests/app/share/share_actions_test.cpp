// Guards against: a share button handing over the wrong text, an old or missing image.png, or
// a picture smaller than the screen; the preview button panel, the backdrop or the activity
// indicator left in the wrong state after a share; the transparent background not going
// through the capture component (or leaving the hidden backdrop opaque in the picture); the
// indicator showing in the picture; a failed picture reported as a share, or an indicator that
// spins for ever; onTest sharing anything.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/panels/obj_msgPanel.h"
#include "platform/Text.h"
#include "tests/support/AppScreen.h"

namespace {

const std::string kText1 = "#ヴォルミカ #イラスト #Lumitrove";
const std::string kText2 = "#ルミトローブ #イラスト #Lumitrove";

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
SurfacePtr loadRgba(const std::string& path) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  SDL_Surface* rgba = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (raw) SDL_FreeSurface(raw);
  return SurfacePtr(rgba, SDL_FreeSurface);
}
Uint8 alphaAt(SDL_Surface* s, int x, int y) { return static_cast<Uint8*>(s->pixels)[y * s->pitch + x * 4 + 3]; }
void writePng(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

// What the sheet was handed, with the picture file as it was at that moment.
struct Handed {
  std::string text, url, path;
  int w = 0, h = 0;
  bool transparentAtEdge = false;
};

class ShareActions : public lumitest::AppScreen {
 protected:
  void SetUp() override {
    AppScreen::SetUp();
    watchSheet();
  }
  void restart() {
    start();
    watchSheet();
  }
  void watchSheet() {
    handed.clear();
    engine().shareSheet().onShared = [this](const ShareSheet::Shared& s) {
      Handed h{s.text, s.url, s.pngPath};
      if (auto png = loadRgba(s.pngPath)) {
        h.w = png->w;
        h.h = png->h;
        h.transparentAtEdge = alphaAt(png.get(), 4, png->h / 4) == 0;  // left edge, beside the tiara
      }
      handed.push_back(h);
    };
  }
  void transparentBackground() {
    auto& panel = *main->m_obj_backColorPanel;
    if (auto* op = panel.findOp("doSelectItem")) (*op)({"110001"});
    else panel.m_istoumei = true;
    ASSERT_TRUE(panel.m_istoumei);
  }
  std::string message() { return main->m_obj_msgPanel->m_expText->text(); }

  std::vector<Handed> handed;
};

struct ShareCase {
  const char* op;
  bool transparent;
  std::string text;
};

TEST_F(ShareActions, EachButtonSharesItsTextAndAFreshPictureOfTheWholeScreen) {
  const ShareCase cases[] = {
      {"onShare", false, kText1}, {"onShare2", false, kText2}, {"onShare", true, kText1}, {"onShare2", true, kText1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.transparent ? " transparent" : " colour"));
    restart();
    if (c.transparent) transparentBackground();
    writePng(tmp.file("image.png"), 2, 2);  // an old picture that must never be handed on
    run(std::string("call go_Main.") + c.op + "\nwait 0.2");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].text, c.text);
    EXPECT_EQ(handed[0].url, main->appUrl);
    EXPECT_FALSE(main->appUrl.empty());
    EXPECT_EQ(handed[0].path, engine().dataDir().path("image.png"));
    EXPECT_EQ(handed[0].w, 540);
    EXPECT_EQ(handed[0].h, 960);
    // onShare hides the backdrop, so with no background the picture is clear there.
    EXPECT_EQ(handed[0].transparentAtEdge, c.transparent && std::string(c.op) == "onShare");
    EXPECT_FALSE(visible("m_indecator"));
    if (std::string(c.op) == "onShare") {
      EXPECT_TRUE(visible("m_prevBtnPanel"));
      EXPECT_TRUE(visible("m_toumeiImg"));
    }
    EXPECT_FALSE(visible("m_obj_msgPanel"));
  }
}

TEST_F(ShareActions, TheActivityIndicatorIsNotInThePicture) {
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "capture" : "screenshot");
    restart();
    if (transparent) transparentBackground();
    run("call go_Main.onShare2\nwait 0.2");
    ASSERT_EQ(handed.size(), 1u);
    auto shared = loadRgba(handed[0].path);
    ASSERT_TRUE(shared);
    ASSERT_TRUE(engine().screenshot(tmp.file("after.png")));  // the same screen, indicator hidden
    auto after = loadRgba(tmp.file("after.png"));
    // The centre is where the indicator's card sits; opaque pixels match the plain screen.
    const int x = 270, y = 480;
    const Uint8* a = static_cast<Uint8*>(shared->pixels) + y * shared->pitch + x * 4;
    const Uint8* b = static_cast<Uint8*>(after->pixels) + y * after->pitch + x * 4;
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3));
  }
}

TEST_F(ShareActions, APictureThatCannotBeWrittenIsReportedAndNothingIsShared) {
  struct Case {
    const char* op;
    bool transparent;
    bool faultHook;  // the write fails inside the data directory; otherwise image.png cannot be replaced
  };
  const Case cases[] = {{"onShare", false, false},
                        {"onShare2", false, false},
                        {"onShare", true, false},
                        {"onShare2", true, true},
                        {"onShare", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.transparent ? " transparent" : " colour") + (c.faultHook ? " hook" : " dir"));
    restart();
    if (c.transparent) transparentBackground();
    if (c.faultHook)
      DataDir::setFaultHook([](std::string_view step, std::string_view name) { return name != "image.png"; });
    else tmp.write("image.png/in-the-way", "x");  // a folder where the picture should go
    run(std::string("call go_Main.") + c.op + "\nwait 0.2");
    DataDir::setFaultHook({});
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(engine().shareSheet().shared().empty());
    EXPECT_FALSE(visible("m_indecator"));
    EXPECT_TRUE(visible("m_obj_msgPanel"));
    EXPECT_EQ(message(), "Could not take the picture");
    if (std::string(c.op) == "onShare") {
      EXPECT_TRUE(visible("m_prevBtnPanel"));
      EXPECT_TRUE(visible("m_toumeiImg"));
    }
  }
}

TEST_F(ShareActions, OnTestWritesThePictureAndSharesNothing) {
  main->m_prevBtnPanel->setActive(true);
  run("call go_Main.onTest\nwait 0.1");
  EXPECT_TRUE(handed.empty());
  EXPECT_FALSE(visible("m_prevBtnPanel"));
  auto png = loadRgba(tmp.file("image.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->w, 540);
}

}  // namespace
