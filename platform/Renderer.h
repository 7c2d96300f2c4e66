#pragma once
// Draws the scene graph with SDL_RenderGeometry. UI units map to pixels through the canvas
// scaler: a reference resolution of 1440 x 2560, matched to the output's width or height (or
// between them, on a log scale) as `match` says; the origin is the centre of the output, y up.
#include <SDL2/SDL.h>

#include <map>
#include <string>
#include <vector>

#include "platform/FontChain.h"
#include "platform/Math.h"
#include "platform/SpriteCache.h"

class Object;

struct CanvasScaler {
  float referenceWidth = 1440, referenceHeight = 2560;
  float match = 0;  // 0 = match width, 1 = match height
  // Pixels per UI unit for an output of w x h pixels.
  float scaleFor(int w, int h) const;
};

class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, std::string assetRoot);
  ~Renderer();

  SDL_Renderer* sdl() const { return sdl_; }
  SpriteCache& sprites() { return sprites_; }
  CanvasScaler& scaler() { return scaler_; }

  // Refreshes the output size (after a resize or on a HiDPI screen).
  void updateOutputSize();
  int outputWidth() const { return width_; }
  int outputHeight() const { return height_; }
  float pixelsPerUnit() const { return ppu_; }
  Vec2 uiToPixels(Vec2 ui) const;
  Vec2 pixelsToUi(Vec2 px) const;

  void clear(Color c);
  void drawTree(Object& root);

  // Primitives for components, in the local units of `world`.
  void drawQuad(const Mat4& world, float x0, float y0, float x1, float y1, SDL_Texture* tex, Color tint, float u0 = 0,
                float v0 = 0, float u1 = 1, float v1 = 1);
  // A quad with a colour per corner (bottom-left, bottom-right, top-right, top-left), split
  // into a grid so that the blend looks bilinear.
  void fillGradient(const Mat4& world, float x0, float y0, float x1, float y1, Color bl, Color br, Color tr, Color tl,
                    int grid = 1);
  void fillFan(const Mat4& world, const std::vector<Vec2>& points, Color color);  // convex outline
  void fillStrip(const Mat4& world, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Color color);
  // The world transform of the object being drawn.
  const Mat4& world() const { return world_; }
  // Pixel length of one local unit under `world`, for choosing raster sizes.
  float pixelScale(const Mat4& world) const;
  FontChain& fonts() { return fonts_; }

  // The last drawn frame as an RGBA surface (caller frees), or nullptr.
  SDL_Surface* readPixels();

 private:
  // drawQuad's cut for a textured quad that is not turned: drawn as an exact copy of whole
  // texels. False when the quad is turned or sheared (the caller cuts it as a polygon).
  bool drawUprightClipped(SDL_Texture* tex, const SDL_Vertex (&v)[4], SDL_Color col);
  void drawObject(Object& o, const Mat4& parentWorld);
  SDL_Rect clipFor(const Object& o, const Mat4& world) const;

  SDL_Renderer* sdl_;
  SpriteCache sprites_;
  CanvasScaler scaler_;
  int width_ = 0, height_ = 0;
  float ppu_ = 1;
  FontChain fonts_;
  std::vector<SDL_Rect> clips_;
  Mat4 world_;
};
