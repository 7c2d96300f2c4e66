// Guards the drawing of a design from kept rasters against differing from its SVG (the
// document served at /d/<id>.svg and checked against the app's placement and tint rules): a
// jewel placed, turned or scaled otherwise, a tint applied otherwise, base layers beyond the
// colour type, jewels out of order, parts outside the frame drawn on the ground, the frame's
// edge cut elsewhere; and a raster kept at one picture size reused at another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "server/picture/ArtRasters.h"
#include "server/picture/DesignRaster.h"
#include "server/picture/DesignSvg.h"
#include "server/picture/SvgRaster.h"
#include "tests/server/picture/PictureFixture.h"

namespace {

struct Difference {
  double mean = 0;   // per channel, over the whole picture
  double block = 0;  // the largest mean of one 8 x 8 block
};

Difference compare(const Pixels& a, const Pixels& b) {
  Difference d;
  if (a.width != b.width || a.height != b.height) return {1e9, 1e9};
  double sum = 0;
  for (int by = 0; by + 8 <= a.height; by += 8)
    for (int bx = 0; bx + 8 <= a.width; bx += 8) {
      double block = 0;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const auto p = a.at(x, y), q = b.at(x, y);
          // Premultiplied, so that the colour of a nearly clear pixel counts little.
          for (int ch = 0; ch < 3; ++ch) block += std::abs(p[size_t(ch)] * p[3] - q[size_t(ch)] * q[3]) / 255.0;
          block += std::abs(p[3] - q[3]);
        }
      sum += block;
      d.block = std::max(d.block, block / 256);
    }
  d.mean = sum / (4.0 * a.width * a.height);
  return d;
}

class DesignRasterTest : public testing::Test {
 protected:
  void SetUp() override {
    auto loaded = ArtLibrary::load(art.folder(), art.catalogue);
    ASSERT_TRUE(loaded) << loaded.error();
    library = std::move(*loaded);
    rasters = std::make_unique<ArtRasters>(library, size_t(64) << 20);
  }
  TestArt art;
  ArtLibrary library;
  std::unique_ptr<ArtRasters> rasters;
};

TEST_F(DesignRasterTest, ShowsWhatTheSvgShows) {
  const Drawing::Rgb red{1, 0, 0}, blue{0.2f, 0.6f, 1.0f}, grey{0.5f, 0.5f, 0.5f};
  struct Case {
    const char* what;
    int base, colorType;
    std::vector<Drawing::Jewel> jewels;
  };
  const Case cases[] = {
      {"one layer, a jewel at the centre", 1, 1, {{7, 0, 0, 1, 0, {}}}},
      {"three layers, moved and turned jewels",
       3,
       3,
       {{7, 300, -200, 1, 90, red}, {9, -500, 350, 2, -45, {}}, {8, 200, 100, 1.5f, 200, blue}}},
      {"layers past the colour type stay off", 3, 1, {{10, -100, 0, 3, 15, grey}}},
      {"order: the later jewel on top", 999, 1, {{9, 0, 0, 2, 0, {}}, {7, 0, 0, 2, 0, red}, {8, 40, 40, 2, 0, blue}}},
      {"the smallest and largest scales, turns past a whole one",
       2,
       2,
       {{7, -300, -300, 0.15f, 450, {}}, {11, 0, 0, 6, -630, grey}}},
      {"parts reaching out of the frame", 1, 1, {{8, -760, 0, 2, 0, blue}, {9, 700, 500, 3, 30, {}}}},
  };
  struct Size {
    int width, height;
    std::optional<SvgRaster::Ground> ground;
  };
  const Size sizes[] = {{1500, 1100, std::nullopt}, {1200, 630, SvgRaster::Ground{0xF7, 0xF3, 0xEE}}, {320, 235, {}}};
  for (const Size& size : sizes)
    for (const Case& c : cases) {
      Drawing d;
      d.baseId = c.base;
      d.colorType = c.colorType;
      d.baseColors = {red, Drawing::Rgb{0, 1, 0}, blue};
      d.jewels = c.jewels;
      auto ours = DesignRaster::png(d, *rasters, size.width, size.height, size.ground);
      auto svg = SvgRaster::png(DesignSvg::compose(d, library), size.width, size.height, size.ground);
      ASSERT_TRUE(ours && svg) << c.what;
      const Difference diff = compare(Pixels::decode(*ours), Pixels::decode(*svg));
      // Rasterising art once and resampling it softens edges a little; a misplaced, mistinted
      // or missing part costs tens.
      EXPECT_LT(diff.mean, 1.0) << c.what << " at " << size.width << "x" << size.height;
      EXPECT_LT(diff.block, 24) << c.what << " at " << size.width << "x" << size.height;
    }
}

}  // namespace
