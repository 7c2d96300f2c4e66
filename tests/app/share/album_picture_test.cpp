// Guards against: the album frame getting the wrong local scale for a picture's shape; the
// picture not being copied from the picked file or not shown; an unreadable file breaking
// the picture already shown; the background button or leaving preview not hiding it; a
// completion from a pick that went to a left scene; pick-image without a pending pick
// passing silently, or a non-picture file being taken; a huge or broken file taking the
// machine down or failing in silence (no message), the frame's shape being judged from the
// shrunk picture rather than the file, and a picture stretched far past the screen being
// drawn whole; a picture of a common phone's shape (or an extreme one) crashing the software
// renderer when it is drawn, captured or shared.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/AppScreen.h"
#include "tests/support/UniformPng.h"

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
    main->share().OnPressShowPicker();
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
  main->share().OnPressShowPicker();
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

  main->share().OnPressShowPicker();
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
  main->share().OnPressShowPicker();
  run("call go_Main.onReset\nwait 0.2");
  ASSERT_EQ(engine().sceneName(), "S_Start");
  writePng(tmp.file("p.png"), 64, 64);
  EXPECT_TRUE(engine().albumPicker().answer(tmp.file("p.png")));
  step(2);  // the completion finds no controller and must not crash
}

// Every file ends with a picture or a message, and neither a huge picture nor a frame
// stretched 11250 times brings the machine down.
TEST_F(AlbumPicture, HugeAndBrokenFilesEndWithAPictureOrAMessage) {
  const uint8_t pink[4] = {200, 60, 120, 255};
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    // A picture: its shrunk size and the frame's scale; otherwise the message's first words.
    int shownW, shownH;
    Vec3 scale;
    const char* message;
  };
  const Case cases[] = {
      {"tall.png",
       [&](const std::string& f) { lumitest::writeUniformPng(f, 1, 20000, pink); },
       1,
       4096,
       {1, 11250, 1},
       nullptr},
      {"huge.png",
       [&](const std::string& f) { lumitest::writeUniformPng(f, 20000, 20000, pink); },
       0,
       0,
       {},
       "This picture is\ntoo large"},
      // Shrunk to 1180 x 4096, but the frame's shape is that of 1440 x 5000: (1440/1440) / (5000/2560).
      {"long.png",
       [&](const std::string& f) { lumitest::writeUniformPng(f, 1440, 5000, pink); },
       1180,
       4096,
       {0.512f, 1, 1},
       nullptr},
      {"wide.jpg",
       [&](const std::string& f) {
         SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 6000, 200, 32, SDL_PIXELFORMAT_RGBA32);
         SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 60, 120, 255));
         ASSERT_EQ(IMG_SaveJPG(s, f.c_str(), 90), 0);
         SDL_FreeSurface(s);
       },
       4096,
       137,
       {1, 0.01875f, 1},
       nullptr},
      {"cut.png",
       [&](const std::string& f) { lumitest::writeUniformPng(f, 640, 480, pink, 60); },
       0,
       0,
       {},
       "This picture is\ndamaged"},
      {"anim.gif",
       [&](const std::string& f) { tmp.write(f.substr(tmp.path().size() + 1), "GIF89a\x01\x00\x01\x00"); },
       0,
       0,
       {},
       "Only PNG and JPEG"},
      {"empty.png",
       [&](const std::string& f) { tmp.write(f.substr(tmp.path().size() + 1), ""); },
       0,
       0,
       {},
       "Only PNG and JPEG"},
      {"notes.png",
       [&](const std::string& f) { tmp.write(f.substr(tmp.path().size() + 1), "hello, not a picture"); },
       0,
       0,
       {},
       "Only PNG and JPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp.file(c.name);
    c.make(file);
    main->m_obj_msgPanel->hidePanl();
    main->m_obj_albumImg->setActive(false);
    main->share().OnPressShowPicker();
    (void)engine().albumPicker().answer(file);
    step(3);  // the load and two frames drawn with whatever it left
    const bool message = main->m_obj_msgPanel->object().activeSelf();
    if (c.message) {
      ASSERT_TRUE(message);
      EXPECT_EQ(main->m_obj_msgPanel->m_expText->text().rfind(c.message, 0), 0u)
          << main->m_obj_msgPanel->m_expText->text();
      EXPECT_FALSE(visible("m_obj_albumImg"));
      continue;
    }
    EXPECT_FALSE(message) << main->m_obj_msgPanel->m_expText->text();
    ASSERT_TRUE(visible("m_obj_albumImg"));
    auto& sprite = main->m_img_albumImg->sprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->naturalWidth(), c.shownW);
    EXPECT_EQ(sprite->naturalHeight(), c.shownH);
    EXPECT_FLOAT_EQ(scale().x, c.scale.x);
    EXPECT_FLOAT_EQ(scale().y, c.scale.y);
  }
}

// Without zenity or kdialog the window's picker says so, and how to give it a picture.
TEST_F(AlbumPicture, WithoutAFileChooserTheMessageSaysToDropAPicture) {
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  tmp.write("nothing/.keep", "");
  setenv("PATH", tmp.file("nothing").c_str(), 1);
  AlbumPicker windowPicker(true, engine().dataDir());
  Handle<go_Main> self = main->handleAs<go_Main>();
  windowPicker.setFailure([self](const AlbumPicker::Problem& p) { self->share().albumFailed(p); });
  windowPicker.open("Select Image", "albumImage");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(windowPicker.pending());  // a dropped picture still answers it
  ASSERT_TRUE(main->m_obj_msgPanel->object().activeSelf());
  EXPECT_NE(main->m_obj_msgPanel->m_expText->text().find("Drop a picture"), std::string::npos);
}

// The picture stretched far past the screen is drawn clipped: the frame shows its colour
// where the screen is, and nothing is drawn from the picture's parts off the screen.
TEST_F(AlbumPicture, AStretchedPictureIsDrawnClippedToTheScreen) {
  const uint8_t green[4] = {20, 200, 40, 255};
  lumitest::writeUniformPng(tmp.file("tall.png"), 1, 20000, green);
  pick(tmp.file("tall.png"));
  ASSERT_FLOAT_EQ(scale().y, 11250);
  // Nothing but the album picture: hide its siblings so the screen shows only the frame.
  for (auto& child : engine().root().children())
    if (!main->m_albumImgRect->isWithin(child.get())) child->setActive(false);
  step(1);
  const std::string shot = tmp.file("shot.png");
  ASSERT_TRUE(engine().screenshot(shot));
  SDL_Surface* raw = IMG_Load(shot.c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  const auto* p = static_cast<const uint8_t*>(s->pixels) + (s->h / 2) * s->pitch + (s->w / 2) * 4;
  EXPECT_NEAR(p[0], 20, 3);
  EXPECT_NEAR(p[1], 200, 3);
  EXPECT_NEAR(p[2], 40, 3);
  SDL_FreeSurface(s);
}

// Phones' own screen shapes and extreme ones: the frame reaches past the screen by a little or by
// far, and each is drawn, captured through the capture component and shared by screenshot.
TEST_F(AlbumPicture, PicturesOfPhoneShapesAreDrawnCapturedAndShared) {
  const uint8_t pink[4] = {200, 60, 120, 255};
  const struct {
    int w, h;
  } sizes[] = {{1080, 2400}, {1170, 2532}, {720, 1600},  {1080, 2200}, {1440, 2560}, {1, 1},
               {1, 4096},    {4096, 1},    {3000, 3000}, {4096, 4000}, {2, 4095}};
  int shared = 0;
  engine().shareSheet().onShared = [&](const ShareSheet::Shared&) { ++shared; };
  for (const auto& c : sizes) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
    SCOPED_TRACE(name);
    lumitest::writeUniformPng(tmp.file(name + ".png"), uint32_t(c.w), uint32_t(c.h), pink);
    pick(tmp.file(name + ".png"));
    ASSERT_TRUE(visible("m_obj_albumImg"));
    ASSERT_TRUE(engine().screenshot(tmp.file("shot.png")));
    SDL_Surface* raw = IMG_Load(tmp.file("shot.png").c_str());
    ASSERT_NE(raw, nullptr) << IMG_GetError();
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // Beside the tiara, halfway down the left edge: the picture, for every shape at least as tall
    // as the screen's.
    if (c.h * 9 >= c.w * 16) {
      const auto* p = static_cast<const uint8_t*>(shot->pixels) + (shot->h / 2) * shot->pitch + 4 * 4;
      EXPECT_NEAR(p[0], 200, 3);
      EXPECT_NEAR(p[1], 60, 3);
      EXPECT_NEAR(p[2], 120, 3);
    }
    SDL_FreeSurface(shot);
    const int before = shared;
    run("call go_Main.onShare2\nwait 0.2");
    EXPECT_EQ(shared, before + 1);
    main->m_obj_backColorPanel->m_istoumei = true;  // the capture component's path
    run("call go_Main.onShare2\nwait 0.2");
    main->m_obj_backColorPanel->m_istoumei = false;
    EXPECT_EQ(shared, before + 2);
    EXPECT_FALSE(main->m_obj_msgPanel->object().activeSelf()) << main->m_obj_msgPanel->m_expText->text();
  }
}

}  // namespace
