#pragma once
// Pictures by resource path without extension: "tiara/jewel/100000" finds
// assets/tiara/jewel/100000.svg or .png. An SVG is rasterised at the size it is drawn (in
// power-of-two steps), so a jewel scaled up stays sharp. Sprites are shared and cached;
// releaseUnused() drops every one that no image refers to any more.
#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/PictureDecoder.h"
#include "platform/core/Result.h"

class Sprite {
 public:
  ~Sprite();
  const std::string& path() const { return path_; }
  int naturalWidth() const { return width_; }
  int naturalHeight() const { return height_; }
  // The size the file names; larger than the natural size when the picture was shrunk on load.
  int sourceWidth() const { return sourceWidth_; }
  int sourceHeight() const { return sourceHeight_; }
  // A texture whose longer side is at least `pixels` (capped), made on first use.
  SDL_Texture* texture(SDL_Renderer* renderer, float pixels);
  // Alpha (0..255) at normalised coordinates u, v in 0..1 (v down), from a small CPU copy.
  int alphaAt(float u, float v);

 private:
  friend class SpriteCache;
  std::string path_;
  std::string svgText_;               // empty for bitmaps
  SDL_Surface* bitmap_ = nullptr;     // bitmaps: the decoded picture
  SDL_Surface* alphaMask_ = nullptr;  // RGBA32 copy for hit tests
  int width_ = 0, height_ = 0;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  std::map<int, SDL_Texture*> textures_;  // by longer side in pixels
  SDL_Surface* rasterise(int w, int h);
};

// A picture loaded from a file, or why it could not be.
struct PictureLoad {
  std::shared_ptr<Sprite> sprite;
  PictureFault fault = PictureFault::None;
  std::string detail;
};

class SpriteCache {
 public:
  explicit SpriteCache(std::string assetRoot);
  ~SpriteCache();

  // nullptr when no picture exists at the path (callers then draw nothing).
  std::shared_ptr<Sprite> load(const std::string& resourcePath);
  // A picture from an arbitrary file (PNG, JPEG, SVG); not cached by path. Bitmaps are
  // shrunk on load to at most PictureLimits::maxSide pixels on the longer side.
  std::shared_ptr<Sprite> loadFile(const std::string& filePath) { return loadPicture(filePath).sprite; }
  PictureLoad loadPicture(const std::string& filePath) { return loadFrom(filePath, filePath); }
  void releaseUnused();
  size_t size() const { return cache_.size(); }
  const std::string& assetRoot() const { return root_; }
  // The shipped art folder (see ShippedFiles); the error names where it was looked for.
  static Result<std::string> defaultAssetRoot();
  // Whether `root` is an art folder: a directory with the picture folders that resource paths
  // start with (tiara/base, tiara/jewel, back). The error names the path that is missing.
  static Status checkArtFolder(const std::string& root);

 private:
  PictureLoad loadFrom(const std::string& file, const std::string& key);
  std::string root_;
  std::map<std::string, std::shared_ptr<Sprite>> cache_;
  std::map<std::string, bool> missing_;
};
