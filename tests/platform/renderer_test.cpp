// Guards against: a canvas scaler that matches the wrong side or blends them linearly; a mirror
// (a half turn about y) that does not move children to the other side; a non-uniform scale or a
// z rotation that draws the wrong extents; transforms of parents not reaching their children;
// later siblings and children drawn below what they should cover; a picture reaching past the
// screen showing the wrong part of itself, mirrored the wrong way, or crashing SDL's software
// renderer when cut to the screen.
#include "platform/Renderer.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>

#include "platform/Image.h"
#include "platform/Shape.h"
#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;

namespace {

TEST(CanvasScalerTest, MatchesWidthHeightOrBetween) {
  struct Case {
    int w, h;
    float match, expect;
  };
  for (const Case c : {Case{540, 960, 0, 0.375f}, Case{1440, 2560, 0, 1}, Case{1920, 1080, 0, 1920 / 1440.0f},
                       Case{1920, 1080, 1, 1080 / 2560.0f}, Case{540, 960, 1, 0.375f},
                       // Between them on a log scale: the geometric mean of the two ratios.
                       Case{1440, 640, 0.5f, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    CanvasScaler s;
    s.match = c.match;
    EXPECT_NEAR(s.scaleFor(c.w, c.h), c.expect, 1e-5);
  }
}

struct PixelBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive pixel indices
  bool empty() const { return x1 < 0; }
};

// The box of pixels whose red channel is lit, over a black background.
PixelBox litBox(SDL_Surface* s) {
  PixelBox b;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[x * 4] > 127) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
      }
  }
  return b;
}

std::array<uint8_t, 4> pixelAt(SDL_Surface* s, int x, int y) {
  const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

class RenderTest : public EngineTest {
 protected:
  // Draws the scene and returns the frame (540 x 960 pixels, 0.375 pixels per unit).
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> frame() {
    engine().clearColor = {0, 0, 0, 1};
    engine().render();
    return {engine().renderer().readPixels(), &SDL_FreeSurface};
  }
};

Object& rect(Object& parent, const std::string& name, Vec2 at, Vec2 size, bool asShape = false) {
  Object& o = parent.addChild(name);
  o.position = {at.x, at.y, 0};
  o.size = size;
  if (asShape) {
    auto& s = o.add<Shape>();
    s.radius = 0;
    s.fill = {1, 1, 1, 1};
  } else {
    o.add<Image>().fillWhenEmpty = true;
  }
  return o;
}

TEST_F(RenderTest, TransformsDrawWhereTheyShould) {
  struct Case {
    const char* name;
    std::function<void(Object&)> build;
    float cx, cy, w, h;  // expected rectangle in pixels: centre and extents
  };
  // Pixels: x = 270 + 0.375 * ux, y = 480 - 0.375 * uy.
  const std::vector<Case> cases = {
      {"child of a parent turned about y lands on the other side",
       [](Object& root) {
         Object& parent = root.addChild("parent");
         parent.euler.y = 180;
         rect(parent, "child", {300, 0}, {200, 200});
       },
       157.5f, 480, 75, 75},
      {"mirrored object anchored at its left edge extends to the left",
       [](Object& root) {
         Object& o = rect(root, "o", {0, 0}, {400, 200}, /*asShape=*/true);
         o.pivot = {0, 0.5f};
         o.euler.y = 180;
       },
       195, 480, 150, 75},
      {"scale (2, 0.5)",
       [](Object& root) {
         rect(root, "o", {0, 0}, {200, 200}).scale = {2, 0.5f, 1};
       },
       270, 480, 150, 37.5f},
      {"z rotation of 90 swaps the extents",
       [](Object& root) {
         rect(root, "o", {0, 0}, {400, 100}, /*asShape=*/true).euler.z = 90;
       },
       270, 480, 37.5f, 150},
      {"scale applies before rotation: (2, 0.5) then a z turn of 90",
       [](Object& root) {
         Object& o = rect(root, "o", {0, 0}, {200, 200});
         o.scale = {2, 0.5f, 1};
         o.euler.z = 90;
       },
       270, 480, 37.5f, 150},
      {"a parent's non-uniform scale reaches the child's offset and size",
       [](Object& root) {
         Object& parent = root.addChild("parent");
         parent.scale = {2, 0.5f, 1};
         rect(parent, "child", {100, 400}, {100, 100});
       },
       345, 405, 75, 18.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.build);
    ASSERT_NEAR(engine().renderer().pixelsPerUnit(), 0.375f, 1e-6);
    auto f = frame();
    ASSERT_TRUE(f);
    const PixelBox b = litBox(f.get());
    ASSERT_FALSE(b.empty()) << "nothing was drawn";
    // Edges within a pixel and a half of where they belong.
    EXPECT_NEAR(b.x0, c.cx - c.w / 2, 1.5);
    EXPECT_NEAR(b.x1 + 1, c.cx + c.w / 2, 1.5);
    EXPECT_NEAR(b.y0, c.cy - c.h / 2, 1.5);
    EXPECT_NEAR(b.y1 + 1, c.cy + c.h / 2, 1.5);
    EXPECT_EQ(pixelAt(f.get(), int(c.cx), int(c.cy))[0], 255) << "filled, not only outlined";
  }
}

TEST_F(RenderTest, LaterSiblingsAndChildrenDrawOnTop) {
  start([](Object& root) {
    Object& back = rect(root, "back", {0, 0}, {400, 400});
    back.get<Image>()->tint = {1, 0, 0, 1};
    rect(root, "front", {100, 0}, {200, 200}).get<Image>()->tint = {0, 1, 0, 1};
    rect(back, "child", {-100, 0}, {100, 100}).get<Image>()->tint = {0, 0, 1, 1};
  });
  auto f = frame();
  ASSERT_TRUE(f);
  auto at = [&](float ux, float uy) {
    const Vec2 p = engine().renderer().uiToPixels({ux, uy});
    return pixelAt(f.get(), int(p.x), int(p.y));
  };
  EXPECT_EQ(at(-150, 150), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(150, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(-100, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

// A picture of four quarters, red and green above blue and white, stretched far past the screen
// and cut to it: each case says which colour shows near each corner of the screen.
TEST_F(RenderTest, APictureCutToTheScreenShowsItsOwnPart) {
  SDL_Surface* quad = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  const Uint32 quarters[4] = {SDL_MapRGBA(quad->format, 255, 0, 0, 255), SDL_MapRGBA(quad->format, 0, 255, 0, 255),
                              SDL_MapRGBA(quad->format, 0, 0, 255, 255), SDL_MapRGBA(quad->format, 255, 255, 255, 255)};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      static_cast<Uint32*>(quad->pixels)[y * quad->pitch / 4 + x] = quarters[(y / 32) * 2 + x / 32];
  const std::string png = data_.file("quad.png");
  ASSERT_EQ(IMG_SavePNG(quad, png.c_str()), 0);
  SDL_FreeSurface(quad);
  using Rgba = std::array<uint8_t, 4>;
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  struct Case {
    const char* name;
    Vec2 at, size;
    float turnY;
    Rgba upLeft, upRight, downLeft, downRight;  // 10 pixels in from each corner
  };
  const Case cases[] = {
      {"centred, 20 screens high", {0, 0}, {30000, 50000}, 0, red, green, blue, white},
      {"mirrored", {0, 0}, {30000, 50000}, 180, green, red, white, blue},
      {"its lower right quarter alone", {-20000, 30000}, {80000, 120000}, 0, white, white, white, white},
      {"a phone's shape, a little past the screen", {0, 0}, {1440, 3200}, 0, red, green, blue, white},
      {"a hair past one edge", {0.5f, 0}, {1441, 2560}, 0, red, green, blue, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start([&](Object& root) {
      Object& o = root.addChild("picture");
      o.position = {c.at.x, c.at.y, 0};
      o.size = c.size;
      o.euler.y = c.turnY;
      o.add<Image>().setSprite(engine().sprites().loadFile(png));
    });
    auto f = frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(pixelAt(f.get(), 10, 10), c.upLeft);
    EXPECT_EQ(pixelAt(f.get(), 529, 10), c.upRight);
    EXPECT_EQ(pixelAt(f.get(), 10, 949), c.downLeft);
    EXPECT_EQ(pixelAt(f.get(), 529, 949), c.downRight);
  }
}

}  // namespace
