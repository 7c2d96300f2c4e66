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

class Sprite {
 public:
  ~Sprite();
  const std::string& path() const { return path_; }
  int naturalWidth() const { return width_; }
  int naturalHeight() const { return height_; }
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
  std::map<int, SDL_Texture*> textures_;  // by longer side in pixels
  SDL_Surface* rasterise(int w, int h);
};

class SpriteCache {
 public:
  explicit SpriteCache(std::string assetRoot);
  ~SpriteCache();

  // nullptr when no picture exists at the path (callers then draw nothing).
  std::shared_ptr<Sprite> load(const std::string& resourcePath);
  // A picture from an arbitrary file (PNG, JPEG, SVG); not cached by path.
  std::shared_ptr<Sprite> loadFile(const std::string& filePath);
  void releaseUnused();
  size_t size() const { return cache_.size(); }
  const std::string& assetRoot() const { return root_; }
  static std::string defaultAssetRoot();

 private:
  std::shared_ptr<Sprite> loadFrom(const std::string& file, const std::string& key);
  std::string root_;
  std::map<std::string, std::shared_ptr<Sprite>> cache_;
  std::map<std::string, bool> missing_;
};
