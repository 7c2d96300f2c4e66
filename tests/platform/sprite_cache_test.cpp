// Guards against: a path loaded twice giving two pictures; releaseUnused dropping a picture an
// image still shows, or keeping one nobody holds; a missing picture giving a sprite (or being
// counted in the cache); the .svg / .png lookup or the natural size read wrongly.
#include <SDL2/SDL_image.h>

#include "platform/Image.h"
#include "platform/SpriteCache.h"
#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;
using lumitest::TempDir;

namespace {

// Writes three pictures that give their size in different ways. It does not start the engine; each
// test does that itself, once the files are there.
class SpriteCacheTest : public EngineTest {
 protected:
  void SetUp() override {
    assets_.write("parts/a.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                                 R"(<rect width="40" height="20" fill="#fff"/></svg>)");
    // Has no width or height, so its size of 30 by 90 can come only from the viewBox.
    assets_.write("parts/b.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 90">)"
                                 R"(<rect width="30" height="90" fill="#fff"/></svg>)");
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_RGBA32);
    // Stops here on null, since the next line reads png->format.
    ASSERT_TRUE(png);
    SDL_FillRect(png, nullptr, SDL_MapRGBA(png->format, 255, 255, 255, 255));
    // IMG_SavePNG returns 0 on success. It does not create folders, so parts/ has to exist from
    // the writes above.
    ASSERT_EQ(IMG_SavePNG(png, assets_.file("parts/c.png").c_str()), 0);
    SDL_FreeSurface(png);
  }
  TempDir assets_;
};

TEST_F(SpriteCacheTest, FindsPicturesByPathWithoutExtension) {
  start([](Object&) {}, lumitest::assetsAt(assets_.path()));
  struct Case {
    const char* path;
    int w, h;
  };
  for (const Case c : {Case{"parts/a", 40, 20}, Case{"parts/b", 30, 90}, Case{"parts/c", 8, 4}}) {
    SCOPED_TRACE(c.path);
    auto s = engine().sprites().load(c.path);
    ASSERT_TRUE(s);
    // The path stays as it was asked for, without the extension of the file that was found.
    EXPECT_EQ(s->path(), c.path);
    EXPECT_EQ(s->naturalWidth(), c.w);
    EXPECT_EQ(s->naturalHeight(), c.h);
  }
  // A name with no file, a folder, empty text, and a path that already carries its extension.
  for (const char* missing : {"parts/none", "parts", "", "parts/a.svg"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(engine().sprites().load(missing), nullptr);
  }
}

TEST_F(SpriteCacheTest, SharesByPathAndReleasesOnlyWhatNoImageHolds) {
  Image* image = nullptr;
  start([&](Object& root) { image = &root.addChild("shown").add<Image>(); }, lumitest::assetsAt(assets_.path()));
  SpriteCache& cache = engine().sprites();
  image->setSprite("parts/a");
  ASSERT_TRUE(image->sprite());
  EXPECT_EQ(cache.load("parts/a"), image->sprite()) << "one path, one sprite";

  // A weak pointer watches the sprite without holding it. The returned pointer is gone after this
  // statement, so the cache alone keeps the sprite alive until the release.
  std::weak_ptr<Sprite> unused = cache.load("parts/b");
  ASSERT_FALSE(unused.expired());
  EXPECT_EQ(cache.load("parts/missing"), nullptr);
  EXPECT_EQ(cache.size(), 2u) << "a missing picture is not a cache entry";

  engine().releaseUnusedAssets();
  EXPECT_TRUE(unused.expired()) << "nobody held parts/b";
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.load("parts/a"), image->sprite()) << "the image still holds parts/a";

  std::weak_ptr<Sprite> released = image->sprite();
  // An empty path makes the image let go of its sprite; the cache then holds the last reference,
  // which releaseUnused() drops.
  image->setSprite(std::string());
  cache.releaseUnused();
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_TRUE(cache.load("parts/b")) << "a released picture loads again";
}

}  // namespace
