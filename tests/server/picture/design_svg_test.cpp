// Guards the drawing of a design against: a jewel placed, turned or scaled differently from the
// app (the y axis or the turn's sense flipped, an angle past 360 or below 0 taken otherwise,
// the scale applied about a corner instead of the centre, art painted outside its viewBox shown
// where the app cuts it off); a tint that is not a plain multiply
// of each channel in sRGB (the SVG filter default works in linear light and brightens mid
// tones), or that ignores partly transparent pixels, or cuts off what a thin picture's stroke
// paints beyond its shape; base layers beyond the colour type drawn,
// or the wrong colour on a layer; two pictures whose inner ids clash, so one borrows the
// other's gradient; jewels out of the design's order; parts outside the frame drawn over the
// preview's ground; art that is missing or unusable accepted at load.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string_view>

#include "server/picture/DesignSvg.h"
#include "server/picture/SvgRaster.h"
#include "tests/server/picture/PictureFixture.h"

namespace {

constexpr int kW = 1500, kH = 1100;

Pixels draw(const Drawing& d, const ArtLibrary& art) {
  auto png = SvgRaster::png(DesignSvg::compose(d, art), kW, kH, std::nullopt);
  EXPECT_TRUE(png) << png.error();
  return png ? Pixels::decode(*png) : Pixels{};
}

// Where a point of a jewel's picture (x right, y down, 0..160) lands in the frame's pixels,
// by the app's rule: centred square, scaled, turned counter-clockwise with y up.
std::pair<double, double> landing(const Drawing::Jewel& j, double artX, double artY) {
  const double lx = (artX - 80) * j.scale, ly = (80 - artY) * j.scale;
  const double a = j.angle * M_PI / 180;
  const double wx = j.x + lx * std::cos(a) - ly * std::sin(a), wy = j.y + lx * std::sin(a) + ly * std::cos(a);
  return {kW / 2.0 + wx, kH / 2.0 - wy};
}

std::string rgba(const std::array<int, 4>& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

class DesignSvgTest : public testing::Test {
 protected:
  void SetUp() override {
    auto loaded = ArtLibrary::load(art.folder(), art.catalogue);
    ASSERT_TRUE(loaded) << loaded.error();
    library = std::move(*loaded);
  }
  TestArt art;
  ArtLibrary library;
};

TEST_F(DesignSvgTest, JewelsLandWhereTheAppPutsThem) {
  struct Case {
    const char* what;
    float x, y, scale, angle;
  };
  const Case cases[] = {
      {"at the centre", 0, 0, 1, 0},
      {"moved right and down", 300, -200, 1, 0},
      {"moved left and up", -500, 350, 1, 0},
      {"a quarter turn", 0, 0, 1, 90},
      {"a quarter turn back", 0, 0, 1, -90},
      {"past a whole turn", 100, 100, 1, 450},
      {"far below zero", -100, 0, 1, -630},
      {"an eighth turn, twice the size", 200, 0, 2, 45},
      {"the smallest scale", -300, -300, 0.15f, 30},
      {"the largest scale", 0, 0, 6, -15},
  };
  for (const Case& c : cases) {
    Drawing d;
    d.baseId = 999;  // no such base: only the jewel is drawn
    d.jewels.push_back({7, c.x, c.y, c.scale, c.angle, {}});
    const Pixels p = draw(d, library);
    ASSERT_EQ(p.width, kW) << c.what;
    const Drawing::Jewel& j = d.jewels[0];
    const auto [wx, wy] = landing(j, 20, 20);    // the middle of the white corner
    const auto [cx, cy] = landing(j, 140, 140);  // the opposite corner, clear
    const auto white = p.at(int(wx), int(wy)), clear = p.at(int(cx), int(cy));
    EXPECT_EQ(rgba(white), "255,255,255,255") << c.what << " at " << wx << "," << wy;
    EXPECT_EQ(clear[3], 0) << c.what << " at " << cx << "," << cy;
  }
}

TEST_F(DesignSvgTest, ArtIsCutToItsViewBoxAsTheAppRasterisesIt) {
  for (Drawing::Rgb tint : {Drawing::Rgb{1, 1, 1}, Drawing::Rgb{1, 0, 0}}) {
    Drawing d;
    d.baseId = 999;
    d.jewels.push_back({11, 0, 0, 2, 0, tint});  // 320 x 320 pixels about the centre
    const Pixels p = draw(d, library);
    EXPECT_EQ(p.at(kW / 2 - 100, kH / 2)[3], 255) << "inside, left half";
    EXPECT_EQ(p.at(kW / 2 + 100, kH / 2)[3], 0) << "inside, right half";
    EXPECT_EQ(p.at(kW / 2 - 200, kH / 2)[3], 0) << "outside the viewBox, tint " << tint.g;
  }
}

TEST_F(DesignSvgTest, TintMultipliesEachChannelAsTheAppDoes) {
  struct Case {
    const char* what;
    int jewel;
    Drawing::Rgb tint;
    std::array<int, 4> expected;  // straight r, g, b, a
  };
  struct Spot {
    int dx, dy;  // from the frame's centre, in pixels
  };
  const Case cases[] = {
      {"white stays", 7, {1, 1, 1}, {255, 255, 255, 255}},
      {"red", 7, {1, 0, 0}, {255, 0, 0, 255}},
      {"mid grey is half, not brightened", 7, {0.5f, 0.5f, 0.5f}, {128, 128, 128, 255}},
      {"a blue", 7, {0.2f, 0.6f, 1.0f}, {51, 153, 255, 255}},
      {"out of range is clamped", 7, {1.5f, -0.2f, 0.5f}, {255, 0, 128, 255}},
      {"half-transparent art keeps its alpha", 8, {0.2f, 0.6f, 1.0f}, {51, 153, 255, 128}},
      {"half-transparent, dark", 8, {0.1f, 0.1f, 0.1f}, {26, 26, 26, 128}},
      {"a thin bar's stroke", 10, {0.5f, 0.5f, 0.5f}, {128, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    Drawing d;
    d.baseId = 999;
    d.jewels.push_back({c.jewel, 0, 0, 1, 0, c.tint});
    // In the white corner of 7, anywhere on 8, on the stroke of 10 just right of its bar.
    const Spot at = c.jewel == 10 ? Spot{6, 0} : Spot{-60, -60};
    const auto px = draw(d, library).at(kW / 2 + at.dx, kH / 2 + at.dy);
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(px[size_t(ch)], c.expected[size_t(ch)], 1) << c.what << ": " << rgba(px);
  }
}

TEST_F(DesignSvgTest, BaseLayersFollowTheColourType) {
  const Drawing::Rgb colours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  struct Case {
    int base, colorType;
    std::array<const char*, 3> bands;  // what each 300-pixel band shows
  };
  const Case cases[] = {
      {1, 1, {"255,0,0,255", "0,0,0,0", "0,0,0,0"}},
      {2, 2, {"255,0,0,255", "0,255,0,255", "0,0,0,0"}},
      {3, 3, {"255,0,0,255", "0,255,0,255", "0,0,255,255"}},
      {3, 1, {"255,0,0,255", "0,0,0,0", "0,0,0,0"}},  // layers past the colour type stay off
      {1, 3, {"255,0,0,255", "0,0,0,0", "0,0,0,0"}},  // layers with no art are left out
  };
  for (const Case& c : cases) {
    Drawing d;
    d.baseId = c.base;
    d.colorType = c.colorType;
    d.baseColors = {colours[0], colours[1], colours[2]};
    const Pixels p = draw(d, library);
    for (int band = 0; band < 3; ++band)
      EXPECT_EQ(rgba(p.at(750, 150 + 300 * band)), c.bands[size_t(band)])
          << "base " << c.base << " type " << c.colorType << " band " << band + 1;
  }
}

TEST_F(DesignSvgTest, PicturesKeepTheirOwnIdsAndTheDesignsOrder) {
  // Jewel 7 and jewel 9 both name a gradient "g": white in 7, red in 9.
  struct Case {
    const char* what;
    std::vector<int> order;
    const char* top;  // what shows where both overlap
  };
  const Case cases[] = {
      {"9 over 7", {7, 9}, "255,0,0,255"},
      {"7 over 9", {9, 7}, "255,255,255,255"},
  };
  for (const Case& c : cases) {
    Drawing d;
    d.baseId = 999;
    for (int id : c.order) d.jewels.push_back({id, 0, 0, 1, 0, {}});
    d.jewels.push_back({9, 400, 0, 1, 0, {}});  // 9 alone: red left, blue right
    const Pixels p = draw(d, library);
    EXPECT_EQ(rgba(p.at(kW / 2 - 60, kH / 2 - 60)), c.top) << c.what;
    EXPECT_EQ(rgba(p.at(kW / 2 + 400 - 40, kH / 2)), "255,0,0,255") << c.what;
    EXPECT_EQ(rgba(p.at(kW / 2 + 400 + 40, kH / 2)), "0,0,255,255") << c.what;
  }
}

TEST(DesignSvgShippedArt, EveryIdIsUniqueAndEveryReferenceResolves) {
  auto catalogue = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
  ASSERT_TRUE(catalogue) << catalogue.error();
  auto library = ArtLibrary::load(ArtLibrary::folderOf(PartsCatalogue::defaultPath().value()), *catalogue);
  ASSERT_TRUE(library) << library.error();
  // Every part once: the richest document there is.
  for (const CatalogueItem& base : catalogue->bases) {
    Drawing d;
    d.baseId = base.id;
    d.colorType = base.colorType;
    for (const CatalogueItem& j : catalogue->jewels) d.jewels.push_back({j.id, 0, 0, 1, 0, {0.5f, 0.5f, 0.5f}});
    const std::string svg = DesignSvg::compose(d, *library);
    // Every value after `mark` up to `end`, e.g. the ids after ' id="' up to '"'.
    auto each = [&svg](std::string_view mark, char end, auto&& f) {
      for (size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at)) {
        at += mark.size();
        f(svg.substr(at, svg.find(end, at) - at));
      }
    };
    std::set<std::string> ids;
    each(" id=\"", '"', [&](const std::string& id) {
      EXPECT_TRUE(ids.insert(id).second) << "base " << base.id << ": id " << id << " twice";
    });
    int refs = 0;
    auto resolves = [&](const std::string& ref) {
      ++refs;
      EXPECT_TRUE(ids.count(ref)) << "base " << base.id << ": " << ref << " refers to nothing";
    };
    each("url(#", ')', resolves);
    each("href=\"#", '"', resolves);
    EXPECT_GT(refs, int(catalogue->jewels.size())) << "every jewel is a reference";
  }
}

TEST_F(DesignSvgTest, ThePreviewShowsOnlyTheFrameOnItsGround) {
  Drawing d;
  d.baseId = 1;
  d.jewels.push_back({8, -760, 0, 2, 0, {}});  // mostly left of the frame
  const SvgRaster::Ground ground{0xF7, 0xF3, 0xEE};
  auto png = SvgRaster::png(DesignSvg::compose(d, library), 1200, 630, ground);
  ASSERT_TRUE(png) << png.error();
  const Pixels p = Pixels::decode(*png);
  ASSERT_EQ(p.width, 1200);
  ASSERT_EQ(p.height, 630);
  // The frame, 1500 x 1100 fitted to 630 high, is 859 wide and centred.
  const int left = (1200 - int(std::lround(1500 * 630.0 / 1100))) / 2;
  EXPECT_EQ(rgba(p.at(left - 5, 315)), "247,243,238,255") << "outside the frame: ground only";
  const auto inside = p.at(left + 5, 315);  // the half-white jewel over the ground
  const int expected[4] = {251, 249, 247, 255};
  for (int ch = 0; ch < 4; ++ch)
    EXPECT_NEAR(inside[size_t(ch)], expected[ch], 1) << "inside the frame: " << rgba(inside);
  EXPECT_EQ(rgba(p.at(600, 50)), "255,255,255,255") << "the base's first band";
}

TEST(ArtLibrary, RefusesArtItCannotUse) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: not written
    const char* expect;
  };
  const Case cases[] = {
      {"missing", nullptr, "cannot be read"},
      {"no viewBox", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\"></svg>", "no viewBox"},
      {"not closed", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 160 160\">", "not closed"},
      {"not SVG", "\x89PNG", "no <svg>"},
  };
  for (const Case& c : cases) {
    TestArt art;
    std::filesystem::remove(std::filesystem::path(art.folder()) / "tiara/jewel/8.svg");
    if (c.file) art.write("tiara/jewel/8.svg", c.file);
    auto loaded = ArtLibrary::load(art.folder(), art.catalogue);
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_NE(loaded.error().find("tiara/jewel/8.svg"), std::string::npos) << c.what << ": " << loaded.error();
    EXPECT_NE(loaded.error().find(c.expect), std::string::npos) << c.what << ": " << loaded.error();
  }
}

TEST(ArtLibrary, ItsDigestFollowsTheArt) {
  TestArt art;
  auto a = ArtLibrary::load(art.folder(), art.catalogue);
  auto same = ArtLibrary::load(art.folder(), art.catalogue);
  art.write("tiara/jewel/8.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\"></svg>");
  auto changed = ArtLibrary::load(art.folder(), art.catalogue);
  ASSERT_TRUE(a && same && changed);
  EXPECT_EQ(a->digest(), same->digest());
  EXPECT_NE(a->digest(), changed->digest());
}

}  // namespace
