/*
 * Finds pictures under the asset root, loads them as sprites and remembers both hits and misses by
 * resource path. An SVG stays as text and a bitmap as a decoded surface until a sprite is asked
 * for a texture or an alpha value; rasterise then produces pixels at the needed size. Each sprite
 * owns its surfaces and its textures, so dropping the last shared pointer frees them all.
 */
#include "platform/SpriteCache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>

#include "platform/core/ReadFile.h"
#include "platform/core/ShippedFiles.h"

namespace {
constexpr int kMaxTexture = 2048;
constexpr int kMaskSide = 128;

// The natural size of an SVG: its width and height attributes, else its viewBox.
bool svgSize(const std::string& text, int& w, int& h) {
  std::smatch m;
  static const std::regex svgTag("<svg[^>]*>");
  if (!std::regex_search(text, m, svgTag)) return false;
  const std::string tag = m.str();
  static const std::regex wr("\\bwidth=\"([0-9.]+)(px)?\""), hr("\\bheight=\"([0-9.]+)(px)?\""),
      vb("viewBox=\"[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+)\"");
  std::smatch mw, mh, mv;
  if (std::regex_search(tag, mw, wr) && std::regex_search(tag, mh, hr)) {
    w = int(std::lround(std::stod(mw[1])));
    h = int(std::lround(std::stod(mh[1])));
    // Both attributes must be present to be used, and a size that rounds to zero is refused, which
    // keeps the later divisions by the longer side valid.
    return w > 0 && h > 0;
  }
  if (std::regex_search(tag, mv, vb)) {
    w = int(std::lround(std::stod(mv[1])));
    h = int(std::lround(std::stod(mv[2])));
    return w > 0 && h > 0;
  }
  return false;
}
}  // namespace

Sprite::~Sprite() {
  // SDL frees a renderer's textures along with it, so sprites must be destroyed before the
  // renderer that made their textures.
  for (auto& [_, t] : textures_) SDL_DestroyTexture(t);
  if (bitmap_) SDL_FreeSurface(bitmap_);
  if (alphaMask_) SDL_FreeSurface(alphaMask_);
}

// The caller owns the returned surface and must free it; null means that no pixels could be made.
SDL_Surface* Sprite::rasterise(int w, int h) {
  if (!svgText_.empty()) {
    SDL_RWops* rw = SDL_RWFromConstMem(svgText_.data(), int(svgText_.size()));
    SDL_Surface* out = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return out;
  }
  if (!bitmap_) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  // With blending off the scaled copy takes over the source's alpha as it is, instead of mixing
  // the picture into the empty surface.
  SDL_SetSurfaceBlendMode(bitmap_, SDL_BLENDMODE_NONE);
  SDL_BlitScaled(bitmap_, nullptr, out, nullptr);
  return out;
}

SDL_Texture* Sprite::texture(SDL_Renderer* renderer, float pixels) {
  int want = 32;
  while (want < pixels && want < kMaxTexture) want *= 2;
  // Bitmaps are never upsampled beyond their own size.
  const int longer = std::max(width_, height_);
  // A bitmap 300 pixels long asked for 400 first gets a step of 512, then is brought back to 300.
  if (bitmap_ && want > longer) want = std::min(longer, kMaxTexture);
  // Any cached texture at least as large will do: once 512 exists, a request for 100 returns it
  // and makes nothing new.
  auto it = textures_.lower_bound(want);
  if (it != textures_.end()) return it->second;
  // Scales both sides alike: a 200 by 100 SVG at a step of 512 becomes 512 by 256. The lower bound
  // of 1 keeps very thin pictures from losing a side.
  const float f = float(want) / float(longer);
  const int w = std::max(1, int(std::lround(width_ * f))), h = std::max(1, int(std::lround(height_ * f)));
  SDL_Surface* s = rasterise(w, h);
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  textures_[want] = t;
  return t;
}

int Sprite::alphaAt(float u, float v) {
  if (!alphaMask_) {
    const float f = float(kMaskSide) / float(std::max(width_, height_));
    const int w = std::max(1, int(width_ * f)), h = std::max(1, int(height_ * f));
    SDL_Surface* s = rasterise(w, h);
    // A picture that cannot be rasterised counts as fully transparent, and the next call tries
    // again.
    if (!s) return 0;
    alphaMask_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!alphaMask_) return 0;
  }
  // The clamp matters at the far edge, where u = 1 would index one column past the last.
  const int x = std::clamp(int(u * alphaMask_->w), 0, alphaMask_->w - 1);
  const int y = std::clamp(int(v * alphaMask_->h), 0, alphaMask_->h - 1);
  const auto* row = static_cast<const uint8_t*>(alphaMask_->pixels) + y * alphaMask_->pitch;
  // RGBA32 lays its bytes out as R, G, B, A on every platform, so alpha is the fourth.
  return row[x * 4 + 3];
}

SpriteCache::SpriteCache(std::string assetRoot) : root_(std::move(assetRoot)) {}
SpriteCache::~SpriteCache() = default;

Result<std::string> SpriteCache::defaultAssetRoot() { return ShippedFiles::find("assets"); }

Status SpriteCache::checkArtFolder(const std::string& root) {
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return Error{"the art folder " + root + " cannot be found"};
  for (const char* sub : {"tiara/base", "tiara/jewel", "back"})
    if (!std::filesystem::is_directory(root + "/" + sub, ec))
      return Error{"the art folder " + root + " has no " + sub + " folder (" + root + "/" + sub + ")"};
  return Status::success();
}

std::shared_ptr<Sprite> SpriteCache::load(const std::string& resourcePath) {
  if (auto it = cache_.find(resourcePath); it != cache_.end()) return it->second;
  if (missing_.count(resourcePath)) return nullptr;
  // The SVG wins when both exist, but one that fails to load still lets the PNG be tried.
  for (const char* ext : {".svg", ".png"}) {
    const std::string file = root_ + "/" + resourcePath + ext;
    if (std::filesystem::exists(file)) {
      auto s = loadFrom(file, resourcePath).sprite;
      if (s) {
        cache_[resourcePath] = s;
        return s;
      }
    }
  }
  // Later calls for this path return at once without touching the disk, so a file added afterwards
  // is not noticed by this cache.
  missing_[resourcePath] = true;
  return nullptr;
}

PictureLoad SpriteCache::loadFrom(const std::string& file, const std::string& key) {
  auto s = std::shared_ptr<Sprite>(new Sprite());
  s->path_ = key;
  const bool isSvg = file.size() > 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
  if (isSvg) {
    auto text = readWholeFile(file);
    if (!text) return {nullptr, PictureFault::NotAPicture, text.error()};
    s->svgText_ = std::move(text.value());
    if (!svgSize(s->svgText_, s->width_, s->height_))
      return {nullptr, PictureFault::Damaged, "the SVG " + file + " names no size"};
    s->sourceWidth_ = s->width_;
    s->sourceHeight_ = s->height_;
    return {s, PictureFault::None, ""};
  }
  DecodedPicture d = decodePicture(file);
  if (!d) return {nullptr, d.fault, d.detail};
  // Ownership passes to the sprite here, and its destructor frees the surface.
  s->bitmap_ = d.surface.release();
  s->width_ = s->bitmap_->w;
  s->height_ = s->bitmap_->h;
  s->sourceWidth_ = d.sourceWidth;
  s->sourceHeight_ = d.sourceHeight;
  return {s, PictureFault::None, ""};
}

void SpriteCache::releaseUnused() {
  // A count of 1 means that only the cache holds the sprite. Erasing yields the next iterator, so
  // the walk stays valid.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = it->second.use_count() == 1 ? cache_.erase(it) : std::next(it);
}
