// Guards against: the album frame getting the wrong local scale for a picture's shape; the
// picture not being copied from the picked file or not shown; an unreadable file breaking
// the picture already shown; the background button or leaving preview not hiding it; a
// completion from a pick that went to a left scene; pick-image without a pending pick
// passing silently, or a non-picture file being taken.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/AppScreen.h"

namespace {

void writePng(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 60, 120, 255));
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
  SDL_FreeSurface(s);
}

class AlbumPicture : public lumitest::AppScreen {
 protected:
  void pick(const std::string& file) {
    main->OnPressShowPicker();
    ASSERT_TRUE(engine().albumPicker().pending());
    Status st = engine().albumPicker().answer(file);
    ASSERT_TRUE(st) << st.error();
    step(2);
  }
  Vec3 scale() { return main->m_albumImgRect->scale; }
};

TEST_F(AlbumPicture, TheFrameKeepsThePicturesAspectRatio) {
  struct Case {
    int w, h;
    Vec3 scale;
  };
  const Case cases[] = {{1440, 2560, {1, 1, 1}},
                        {1920, 1080, {1, 0.31640625f, 1}},
                        {1440, 3200, {0.8f, 1, 1}},
                        {1080, 2400, {1, 1.25f, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const std::string file = tmp.file("in/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    tmp.write("in/.keep", "");
    writePng(file, c.w, c.h);
    pick(file);
    EXPECT_FLOAT_EQ(scale().x, c.scale.x);
    EXPECT_FLOAT_EQ(scale().y, c.scale.y);
    EXPECT_FLOAT_EQ(scale().z, 1);
    EXPECT_TRUE(visible("m_obj_albumImg"));
    auto& sprite = main->m_img_albumImg->sprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->naturalWidth(), c.w);
    EXPECT_EQ(sprite->path(), engine().dataDir().path("albumImage.png"));  // the copy, not the original
  }
}

TEST_F(AlbumPicture, AnUnreadableFileLeavesThePictureAsItWas) {
  writePng(tmp.file("good.png"), 1920, 1080);
  pick(tmp.file("good.png"));
  auto before = main->m_img_albumImg->sprite();
  // Not a picture at all: the picker refuses it and the pick stays open.
  tmp.write("broken.png", "not a picture");
  main->OnPressShowPicker();
  EXPECT_FALSE(engine().albumPicker().answer(tmp.file("broken.png")));
  EXPECT_TRUE(engine().albumPicker().pending());
  // A PNG that cannot be decoded gets through the picker but not into the picture.
  tmp.write("truncated.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  ASSERT_TRUE(engine().albumPicker().answer(tmp.file("truncated.png")));
  step(2);
  EXPECT_TRUE(visible("m_obj_albumImg"));
  EXPECT_EQ(main->m_img_albumImg->sprite(), before);
  EXPECT_FLOAT_EQ(scale().y, 0.31640625f);
}

TEST_F(AlbumPicture, TheBackgroundButtonAndLeavingPreviewHideIt) {
  for (const char* op : {"onBackcolor", "onBackPREVIEWBtn"}) {
    SCOPED_TRACE(op);
    writePng(tmp.file("p.png"), 1440, 2560);
    pick(tmp.file("p.png"));
    ASSERT_TRUE(visible("m_obj_albumImg"));
    run(std::string("call go_Main.") + op + "\nwait 0.1");
    EXPECT_FALSE(visible("m_obj_albumImg"));
  }
}

TEST_F(AlbumPicture, PickImageNeedsAPendingPickAndAPicture) {
  writePng(tmp.file("p.png"), 64, 64);
  Status none = runner_->runLine("pick-image " + tmp.file("p.png"));
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("no album pick is pending"), std::string::npos) << none.error();

  main->OnPressShowPicker();
  tmp.write("notes.txt", "hello");
  Status text = runner_->runLine("pick-image " + tmp.file("notes.txt"));
  EXPECT_FALSE(text);
  EXPECT_TRUE(engine().albumPicker().pending());  // still waiting for a picture
  EXPECT_FALSE(runner_->runLine("pick-image " + tmp.file("missing.png")));

  run("pick-image " + tmp.file("p.png") + "\nwait 0.1");
  EXPECT_TRUE(visible("m_obj_albumImg"));
  EXPECT_FALSE(engine().albumPicker().pending());
  EXPECT_FALSE(runner_->runLine("pick-image " + tmp.file("p.png")));  // answered once only
}

TEST_F(AlbumPicture, APickAnsweredAfterTheSceneWasLeftDoesNothing) {
  main->OnPressShowPicker();
  run("call go_Main.onReset\nwait 0.2");
  ASSERT_EQ(engine().sceneName(), "S_Start");
  writePng(tmp.file("p.png"), 64, 64);
  EXPECT_TRUE(engine().albumPicker().answer(tmp.file("p.png")));
  step(2);  // the completion finds no controller and must not crash
}

}  // namespace
