/*
 * Draws a tree of scene objects through an SDL renderer, turning UI units (origin at the canvas
 * centre, y up) into output pixels (origin at the top left, y down). drawTree rereads the output
 * size and walks the tree parent first; each component then draws itself, and the quad, fan, strip
 * and gradient methods take a world matrix and hand SDL finished pixel vertices. The pixel scale
 * and output size are shared state, so they must be current before a point is converted. Nested
 * clip rectangles live on a stack that follows the walk.
 */
#include "platform/Renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>

#include "platform/Object.h"

// Blends the width and height ratios in log space, so match 0 follows the width, 1 the height, and
// values between give a weighted geometric mean. With ratios 2 and 0.5 and match 0.5 the logs 1
// and -1 meet at 0, a scale of 1; a plain average would give 1.25.
float CanvasScaler::scaleFor(int w, int h) const {
  const float lw = std::log2(float(w) / referenceWidth), lh = std::log2(float(h) / referenceHeight);
  return std::exp2(lw + (lh - lw) * match);
}

// Untextured geometry takes the renderer's draw blend mode, so without this setting translucent
// fills would overwrite what lies beneath. Reading the size here makes the conversions usable
// before the first drawTree.
Renderer::Renderer(SDL_Renderer* sdl, std::string assetRoot) : sdl_(sdl), sprites_(std::move(assetRoot)) {
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  updateOutputSize();
}

Renderer::~Renderer() = default;

void Renderer::updateOutputSize() {
  SDL_GetRendererOutputSize(sdl_, &width_, &height_);
  ppu_ = scaler_.scaleFor(width_, height_);
}

// In a 540 x 960 output at 0.375 pixels per unit, UI (32, 32) lands on pixel (282, 468).
// pixelsToUi is the exact inverse, so the two must change together.
Vec2 Renderer::uiToPixels(Vec2 ui) const { return {width_ * 0.5f + ui.x * ppu_, height_ * 0.5f - ui.y * ppu_}; }
Vec2 Renderer::pixelsToUi(Vec2 px) const { return {(px.x - width_ * 0.5f) / ppu_, (height_ * 0.5f - px.y) / ppu_}; }

void Renderer::clear(Color c) {
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawColor(sdl_, Uint8(c.r * 255), Uint8(c.g * 255), Uint8(c.b * 255), Uint8(c.a * 255));
  SDL_RenderClear(sdl_);
}

// The size is read anew on each call, so a resized window takes effect with the next draw. The
// root starts from the identity matrix, which puts its position relative to the canvas centre.
void Renderer::drawTree(Object& root) {
  updateOutputSize();
  clips_.clear();
  SDL_RenderSetClipRect(sdl_, nullptr);
  drawObject(root, Mat4());
}

// SDL clips to upright rectangles, so a turned object clips to the bounding box of its four
// corners, which is larger than the object itself.
SDL_Rect Renderer::clipFor(const Object& o, const Mat4& world) const {
  const float x0 = -o.pivot.x * o.size.x, y0 = -o.pivot.y * o.size.y;
  const float x1 = x0 + o.size.x, y1 = y0 + o.size.y;
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (Vec2 p : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}) {
    Vec3 w = world.apply({p.x, p.y, 0});
    Vec2 px = uiToPixels({w.x, w.y});
    minX = std::min(minX, px.x);
    maxX = std::max(maxX, px.x);
    minY = std::min(minY, px.y);
    maxY = std::max(maxY, px.y);
  }
  SDL_Rect r{int(std::floor(minX)), int(std::floor(minY)), int(std::ceil(maxX - minX)), int(std::ceil(maxY - minY))};
  // Intersecting with the enclosing clip means a nested one can shrink the visible area but never
  // widen it. When the two don't meet, the result is an explicit zero-sized rectangle.
  if (!clips_.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&r, &clips_.back(), &out)) out = {0, 0, 0, 0};
    r = out;
  }
  return r;
}

// An inactive or destroying object hides its whole subtree, since the walk stops before its
// children.
void Renderer::drawObject(Object& o, const Mat4& parentWorld) {
  if (!o.activeSelf() || o.destroying()) return;
  const Mat4 world = parentWorld * o.localMatrix();
  // Set before the components render. The recursion below overwrites it and does not put it back,
  // so after the children are drawn it no longer belongs to this object.
  world_ = world;
  bool clip = false;
  for (auto& c : o.components()) {
    c->render(*this);
    if (c->clipsChildren()) clip = true;
  }
  // The clip starts after the object's own components have drawn, so it limits the children alone,
  // whichever component asked for it. SDL copies the rectangle, so clips_ may reallocate during
  // the recursion.
  if (clip) {
    clips_.push_back(clipFor(o, world));
    SDL_RenderSetClipRect(sdl_, &clips_.back());
  }
  for (auto& child : o.children()) drawObject(*child, world);
  if (clip) {
    clips_.pop_back();
    SDL_RenderSetClipRect(sdl_, clips_.empty() ? nullptr : &clips_.back());
  }
}

float Renderer::pixelScale(const Mat4& world) const {
  const float sx = std::hypot(world.at(0, 0), world.at(1, 0));
  const float sy = std::hypot(world.at(0, 1), world.at(1, 1));
  return std::max(sx, sy) * ppu_;
}

namespace {
SDL_Color toSdl(Color c) {
  auto ch = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}
}  // namespace

// (x0, y0) is the bottom-left corner in the object's units, while (u0, v0) belongs to the top-left
// one. A quad wholly on the screen goes straight to SDL; one that crosses an edge goes to
// drawUprightClipped if textured, and otherwise, or when that declines, is cut as a polygon.
void Renderer::drawQuad(const Mat4& world, float x0, float y0, float x1, float y1, SDL_Texture* tex, Color tint,
                        float u0, float v0, float u1, float v1) {
  const SDL_Color col = toSdl(tint);
  if (col.a == 0) return;
  SDL_Vertex v[4];
  const Vec2 corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};  // top-left first, y up
  const Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    Vec3 w = world.apply({corners[i].x, corners[i].y, 0});
    Vec2 px = uiToPixels({w.x, w.y});
    v[i].position = {px.x, px.y};
    v[i].color = col;
    v[i].tex_coord = {uvs[i].x, uvs[i].y};
  }
  const auto outside = [&](const SDL_Vertex& p) {
    return p.position.x < 0 || p.position.y < 0 || p.position.x > float(width_) || p.position.y > float(height_);
  };
  if (std::none_of(v, v + 4, outside)) {
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(sdl_, tex, v, 4, idx, 6);
    return;
  }
  // A quad reaching past the screen is cut to the screen first: the software renderer works
  // on the whole destination of a stretched texture, and a picture stretched to millions of
  // pixels would take that much memory for the few that show.
  if (tex && drawUprightClipped(tex, v, col)) return;
  std::vector<SDL_Vertex> poly(v, v + 4), next;
  // The colour is simply copied from a, because the corners share one tint.
  const auto lerp = [](const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    SDL_Vertex r = a;
    r.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t};
    r.tex_coord = {a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t,
                   a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t};
    return r;
  };
  // Each edge of the screen keeps the side where dist >= 0.
  const std::function<float(const SDL_Vertex&)> edges[4] = {
      [](const SDL_Vertex& p) { return p.position.x; }, [](const SDL_Vertex& p) { return p.position.y; },
      [this](const SDL_Vertex& p) { return float(width_) - p.position.x; },
      [this](const SDL_Vertex& p) { return float(height_) - p.position.y; }};
  for (const auto& dist : edges) {
    next.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const SDL_Vertex &a = poly[i], &b = poly[(i + 1) % poly.size()];
      const float da = dist(a), db = dist(b);
      if (da >= 0) next.push_back(a);
      // The signs differ here, so da - db cannot be zero. For the left edge, a at x = -10 and b at
      // x = 30 give t = -10 / -40 = 0.25, which lands on x = 0.
      if ((da >= 0) != (db >= 0)) next.push_back(lerp(a, b, da / (da - db)));
    }
    poly.swap(next);
    if (poly.size() < 3) return;  // nothing of the quad is on the screen
  }
  // Rounding in the cuts may leave a point a hair outside the screen or the texture, which
  // SDL's software triangles read past; and a sliver of no area draws nothing.
  const float ulo = std::min(u0, u1), uhi = std::max(u0, u1), vlo = std::min(v0, v1), vhi = std::max(v0, v1);
  float area = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    SDL_Vertex& p = poly[i];
    p.position = {std::clamp(p.position.x, 0.0f, float(width_)), std::clamp(p.position.y, 0.0f, float(height_))};
    p.tex_coord = {std::clamp(p.tex_coord.x, ulo, uhi), std::clamp(p.tex_coord.y, vlo, vhi)};
    const SDL_FPoint& q = poly[(i + 1) % poly.size()].position;
    area += p.position.x * q.y - q.x * p.position.y;
  }
  // The shoelace sum is twice the area, so anything under half a square pixel is dropped: a 10 x
  // 0.04 sliver sums to 0.8.
  if (std::abs(area) < 1.0f) return;
  std::vector<int> idx;
  // A fan from the first point is enough, since a convex quad cut by straight edges stays convex.
  for (int i = 1; i + 1 < int(poly.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
  SDL_RenderGeometry(sdl_, tex, poly.data(), int(poly.size()), idx.data(), int(idx.size()));
}

namespace {
// One axis of an upright textured quad cut to [0, limit] pixels: its edges at pixels lo < hi
// show texels sLo and sHi (sLo > sHi when mirrored). The source is widened to whole texels
// inside the texture and the destination follows it, so SDL gets an exact source rectangle
// and a destination at most a texel past the screen.
struct AxisCut {
  // The source is in whole texels; the destination is in pixels, may be fractional and may begin
  // below zero.
  int src = 0, srcLen = 0;
  float dst = 0, dstLen = 0;
  bool flipped = false;
};
// Example: edges -100 and 300 show texels 0 to 8 with a limit of 210. The visible part spans
// texels 2 to 6.2, widened to 2 to 7, and texel 7 maps back to pixel 250, so the result is source
// 2, length 5, destination 0, length 250.
bool cutAxis(float lo, float hi, float sLo, float sHi, float limit, int texels, AxisCut& out) {
  const float cLo = std::max(lo, 0.0f), cHi = std::min(hi, limit);
  // Besides rejecting what is off the screen, this keeps the divisions in texelAt and pixelAt away
  // from zero.
  if (cHi <= cLo || hi - lo < 1e-3f || sLo == sHi) return false;
  const auto texelAt = [&](float px) { return sLo + (sHi - sLo) * (px - lo) / (hi - lo); };
  const auto pixelAt = [&](float s) { return lo + (s - sLo) * (hi - lo) / (sHi - sLo); };
  const float a = std::min(texelAt(cLo), texelAt(cHi)), b = std::max(texelAt(cLo), texelAt(cHi));
  const int from = std::clamp(int(std::floor(a)), 0, texels), to = std::clamp(int(std::ceil(b)), 0, texels);
  if (to <= from) return false;
  // For a mirrored axis p0 lies beyond p1, hence the min and abs below; the direction survives in
  // flipped.
  const float p0 = pixelAt(float(from)), p1 = pixelAt(float(to));
  out = {from, to - from, std::min(p0, p1), std::abs(p1 - p0), sHi < sLo};
  return true;
}
}  // namespace

// Returns false when the quad is not upright or the texture can't be queried, leaving it to the
// caller's polygon cut. True means it is dealt with, even if nothing was visible.
bool Renderer::drawUprightClipped(SDL_Texture* tex, const SDL_Vertex (&v)[4], SDL_Color col) {
  // Corners top-left, top-right, bottom-right, bottom-left as drawQuad makes them; upright
  // when the top and bottom edges are level and the sides plumb (a turn of 90 degrees is not).
  constexpr float kEps = 1e-3f;
  const auto same = [](float a, float b) { return std::abs(a - b) < kEps; };
  if (!same(v[0].position.y, v[1].position.y) || !same(v[2].position.y, v[3].position.y) ||
      !same(v[0].position.x, v[3].position.x) || !same(v[1].position.x, v[2].position.x))
    return false;
  int tw = 0, th = 0;
  if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return false;
  // cutAxis needs its edges in ascending pixel order, so a mirrored quad swaps its corners. Their
  // texture coordinates move with them, so a mirrored object with reversed coordinates comes out
  // unflipped.
  const bool mirrorX = v[1].position.x < v[0].position.x, mirrorY = v[3].position.y < v[0].position.y;
  const SDL_Vertex& left = mirrorX ? v[1] : v[0];
  const SDL_Vertex& right = mirrorX ? v[0] : v[1];
  const SDL_Vertex& top = mirrorY ? v[3] : v[0];
  const SDL_Vertex& bottom = mirrorY ? v[0] : v[3];
  AxisCut x, y;
  if (!cutAxis(left.position.x, right.position.x, left.tex_coord.x * float(tw), right.tex_coord.x * float(tw),
               float(width_), tw, x) ||
      !cutAxis(top.position.y, bottom.position.y, top.tex_coord.y * float(th), bottom.tex_coord.y * float(th),
               float(height_), th, y))
    return true;  // nothing of it shows
  const SDL_Rect src{x.src, y.src, x.srcLen, y.srcLen};
  const SDL_FRect dst{x.dst, y.dst, x.dstLen, y.dstLen};
  const int flip = (x.flipped ? SDL_FLIP_HORIZONTAL : 0) | (y.flipped ? SDL_FLIP_VERTICAL : 0);
  // The copy takes its tint from the texture's modulation, not from vertices. That state stays on
  // the texture, so the previous values are saved and put back for other users of it.
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureColorMod(tex, &r, &g, &b);
  SDL_GetTextureAlphaMod(tex, &a);
  SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(tex, col.a);
  SDL_RenderCopyExF(sdl_, tex, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
  SDL_SetTextureColorMod(tex, r, g, b);
  SDL_SetTextureAlphaMod(tex, a);
  return true;
}

// The points must form an outline that a fan from the first one covers, such as a convex shape.
// Five points give triangles (0,1,2), (0,2,3) and (0,3,4).
void Renderer::fillFan(const Mat4& world, const std::vector<Vec2>& points, Color color) {
  if (points.size() < 3) return;
  const SDL_Color col = toSdl(color);
  if (col.a == 0) return;
  std::vector<SDL_Vertex> v(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    Vec3 w = world.apply({points[i].x, points[i].y, 0});
    Vec2 px = uiToPixels({w.x, w.y});
    v[i] = {{px.x, px.y}, col, {0, 0}};
  }
  std::vector<int> idx;
  for (size_t i = 1; i + 1 < points.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  SDL_RenderGeometry(sdl_, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

// Fills the closed band between two outlines whose points pair up by index. The last pair joins
// the first, so the outlines should not repeat their starting point.
void Renderer::fillStrip(const Mat4& world, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner,
                         Color color) {
  assert(outer.size() == inner.size() && "fillStrip needs matching outlines");
  const SDL_Color col = toSdl(color);
  if (col.a == 0 || outer.size() < 2) return;
  const int n = int(outer.size());
  std::vector<SDL_Vertex> v(2 * size_t(n));
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 2; ++k) {
      Vec2 p = k ? inner[i] : outer[i];
      Vec3 w = world.apply({p.x, p.y, 0});
      Vec2 px = uiToPixels({w.x, w.y});
      v[2 * i + k] = {{px.x, px.y}, col, {0, 0}};
    }
  }
  // Outer point i is vertex 2i and inner point i is 2i + 1. With four pairs, the last step wraps
  // to j = 0 and gives (6,0,7) and (7,0,1).
  std::vector<int> idx;
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    idx.insert(idx.end(), {2 * i, 2 * j, 2 * i + 1, 2 * i + 1, 2 * j, 2 * j + 1});
  }
  SDL_RenderGeometry(sdl_, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
}

// The caller owns the surface and frees it with SDL_FreeSurface; null means failure. Call it
// before presenting, as SDL does not keep the back buffer's contents afterwards. Clipping is left
// switched off.
SDL_Surface* Renderer::readPixels() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_RenderSetClipRect(sdl_, nullptr);
  if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

// SDL blends colours linearly within each triangle, so two triangles alone would show a crease
// along the diagonal. A finer grid comes closer to a true four-corner blend, at a cost of 2 * grid
// * grid triangles.
void Renderer::fillGradient(const Mat4& world, float x0, float y0, float x1, float y1, Color bl, Color br, Color tr,
                            Color tl, int grid) {
  auto mix = [](Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  // Zero or a negative grid still draws one cell, and the divisions by n stay valid.
  const int n = std::max(1, grid);
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float u = float(i) / n, t = float(j) / n;
      const Color c = mix(mix(bl, br, u), mix(tl, tr, u), t);
      Vec3 w = world.apply({x0 + (x1 - x0) * u, y0 + (y1 - y0) * t, 0});
      Vec2 px = uiToPixels({w.x, w.y});
      v.push_back({{px.x, px.y}, toSdl(c), {0, 0}});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Vertices are stored row by row from the bottom, n + 1 to a row. With n = 4, cell i = 1, j
      // = 2 has a = 11, b = 12, c = 16 and d = 17.
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  SDL_RenderGeometry(sdl_, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
}
