// Guards against: a pattern choice after "no background" not bringing both layers back or
// losing a colour picked meanwhile; a second "no background" choice leaving that state; the
// no-background flag outliving the editor screen; a missing pattern picture hiding the colour
// layer; the pickers' alpha being dropped; the pickers not notifying before the panel was first
// opened; the background pickers making the selection panel's picker ambiguous to scripts; the
// pattern buttons not passing their own ids; the plain pattern showing anything but the colour.
#include <gtest/gtest.h>

#include <string>

#include "editor/obj_backColorPanel.h"
#include "editor/obj_selectPanel.h"
#include "tests/support/AppScreen.h"

namespace {

class Background : public lumitest::AppScreen {
 protected:
  obj_backColorPanel& panel() { return *obj("m_obj_backColorPanel").get<obj_backColorPanel>(); }
  bool colourShown() { return visible("m_obj_backImg"); }
  bool patternShown() { return visible("m_obj_backImg2"); }
  std::string patternPath() { return panel().m_backImg2->spritePath(); }
};

void expectColour(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 0.01f);
  EXPECT_NEAR(got.g, want.g, 0.01f);
  EXPECT_NEAR(got.b, want.b, 0.01f);
  EXPECT_NEAR(got.a, want.a, 0.01f);
}

TEST_F(Background, StartsShownWithThePickersShowingTheLayerColours) {
  EXPECT_FALSE(visible("m_obj_backColorPanel"));
  EXPECT_TRUE(colourShown());
  EXPECT_TRUE(patternShown());
  EXPECT_FALSE(panel().m_istoumei);
  EXPECT_NE(patternPath().find("back/"), std::string::npos);
  expectColour(panel().m_colorPicker->color(), panel().m_backImg->tint);
  expectColour(panel().m_colorPicker2->color(), panel().m_backImg2->tint);
}

TEST_F(Background, NoBackgroundThenAColourThenAPatternBringsBothLayersBackInTheNewColour) {
  run("call go_Main.onBackcolor\ntap pattern_110001");
  EXPECT_FALSE(colourShown());
  EXPECT_FALSE(patternShown());
  EXPECT_TRUE(panel().m_istoumei);
  run("call m_obj_backColorPanel/m_backColorPicker.setHex 336699FF");
  expectColour(panel().m_backImg->tint, {0.2f, 0.4f, 0.6f, 1});  // taken over while hidden
  run("tap pattern_110005");
  EXPECT_TRUE(colourShown());
  EXPECT_TRUE(patternShown());
  EXPECT_FALSE(panel().m_istoumei);
  EXPECT_NE(patternPath().find("back/110005"), std::string::npos);
  expectColour(panel().m_backImg->tint, {0.2f, 0.4f, 0.6f, 1});
}

TEST_F(Background, NoBackgroundTwiceStaysTransparentAndKeepsThePatternPicture) {
  const std::string before = patternPath();
  panel().doSelectItem(110001);
  panel().doSelectItem(110001);
  EXPECT_FALSE(colourShown());
  EXPECT_FALSE(patternShown());
  EXPECT_TRUE(panel().m_istoumei);
  EXPECT_EQ(patternPath(), before);
}

TEST_F(Background, EnteringTheEditorAgainStartsAsTheLayoutHasIt) {
  for (int last : {110001, 110003}) {
    panel().doSelectItem(last);
    engine().loadScene("S_Main");
    step(2);
    EXPECT_FALSE(panel().m_istoumei) << last;
    EXPECT_TRUE(colourShown()) << last;
    EXPECT_TRUE(patternShown()) << last;
  }
}

TEST_F(Background, AMissingPatternPictureLeavesOnlyTheColourLayer) {
  panel().doSelectItem(119999);
  EXPECT_TRUE(colourShown());
  EXPECT_TRUE(patternShown());
  EXPECT_EQ(panel().m_backImg2->sprite(), nullptr);
  EXPECT_FALSE(panel().m_istoumei);
}

TEST_F(Background, EachPickerTintsItsOwnLayerAlphaIncluded) {
  struct Case {
    const char* picker;
    std::string hex;
    Color want;
    bool second;
  };
  const Case cases[] = {
      {"m_backColorPicker", "FF000080", {1, 0, 0, 128 / 255.0f}, false},
      {"m_backColorPicker2", "00FF0040", {0, 1, 0, 64 / 255.0f}, true},
      {"m_obj_backColorPanel/m_backColorPicker2", "FFFFFF00", {1, 1, 1, 0}, true},
  };
  for (const Case& c : cases) {
    const Color other = c.second ? panel().m_backImg->tint : panel().m_backImg2->tint;
    run(std::string("call ") + c.picker + ".setHex " + c.hex);
    expectColour(c.second ? panel().m_backImg2->tint : panel().m_backImg->tint, c.want);
    expectColour(c.second ? panel().m_backImg->tint : panel().m_backImg2->tint, other);
  }
}

TEST_F(Background, TheSelectionPanelsPickerStaysReachableByItsPlainName) {
  const Color layer = panel().m_backImg->tint;
  run("call m_colorPicker.setHex 102030FF");
  EXPECT_EQ(obj("m_obj_selectPanel").get<obj_selectPanel>()->m_colorPicker->hex(), "#102030FF");
  expectColour(layer, panel().m_backImg->tint);
}

TEST_F(Background, EveryPatternButtonPassesItsOwnId) {
  run("call go_Main.onBackcolor");
  for (int id = 110002; id <= 110013; ++id) {
    run("tap pattern_" + std::to_string(id));
    EXPECT_NE(patternPath().find("back/" + std::to_string(id)), std::string::npos) << id;
    EXPECT_TRUE(visible("cell_" + std::to_string(id) + "/chosen")) << id;
  }
  run("tap m_obj_backColorPanel/hidePanel");
  EXPECT_FALSE(visible("m_obj_backColorPanel"));
}

}  // namespace

namespace {

// The colour drawn at a point of the screen, in UI units.
Color pixelAt(Engine& e, Vec2 ui) {
  e.render();
  SDL_Surface* s = e.renderer().readPixels();
  const Vec2 px = e.renderer().uiToPixels(ui);
  const auto* p = static_cast<const uint8_t*>(s->pixels) + int(px.y) * s->pitch + int(px.x) * 4;
  const Color c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  SDL_FreeSurface(s);
  return c;
}

TEST_F(Background, ThePlainPatternShowsOnlyTheColourLayerAndNoneStillShowsNoBackground) {
  panel().m_backImg->tint = {0.2f, 0.6f, 0.4f, 1};
  panel().m_backImg2->tint = {1, 1, 1, 1};
  run("call go_Main.onBackcolor\ntap pattern_110014\ntap m_obj_backColorPanel/hidePanel");
  EXPECT_FALSE(panel().m_istoumei);
  EXPECT_TRUE(colourShown());
  // Everywhere the design leaves the screen free, the plain colour and nothing else.
  for (Vec2 at : {Vec2{-600, 100}, Vec2{600, -100}, Vec2{0, 20}})
    expectColour(pixelAt(*engine_, at), {0.2f, 0.6f, 0.4f, 1});
  run("call go_Main.onBackcolor\ntap pattern_110001\ntap m_obj_backColorPanel/hidePanel");
  EXPECT_TRUE(panel().m_istoumei);
  EXPECT_FALSE(colourShown());
  EXPECT_FALSE(patternShown());
}

}  // namespace
