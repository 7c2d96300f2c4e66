/*
 * Turns a string into a texture at its on-screen pixel size and draws it as a quad inside the
 * object's rectangle. The texture is kept from frame to frame and made again once the string,
 * pixel size, wrap width or weight differs from the recorded values.
 */
#include "platform/Text.h"

#include <cmath>

#include "platform/Object.h"
#include "platform/Renderer.h"

Text::~Text() {
  if (texture_) SDL_DestroyTexture(texture_);
}

void Text::render(Renderer& r) {
  if (text_.empty()) return;
  const float unitPx = r.pixelScale(r.world());
  if (unitPx <= 0) return;
  const int px = int(std::lround(fontSize * unitPx));
  const Object& o = object();
  const int wrap = std::max(1, int(o.size.x * unitPx));
  if (!texture_ || renderedText_ != text_ || renderedPx_ != px || renderedWrap_ != wrap || renderedBold_ != bold) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    SDL_Surface* s = r.fonts().render(text_, px, bold, wrap,
                                      align == Align::Left    ? FontChain::Align::Left
                                      : align == Align::Right ? FontChain::Align::Right
                                                              : FontChain::Align::Center);
    // A failed rasterization leaves the recorded values as they were and no texture, so the next
    // frame tries again.
    if (!s) return;
    texture_ = SDL_CreateTextureFromSurface(r.sdl(), s);
    texW_ = s->w;
    texH_ = s->h;
    SDL_FreeSurface(s);
    renderedText_ = text_;
    renderedPx_ = px;
    renderedWrap_ = wrap;
    renderedBold_ = bold;
  }
  if (!texture_) return;
  // Back from pixels to the object's units: 300 px at a scale of 0.5 is 600 units.
  const float w = texW_ / unitPx, h = texH_ / unitPx;
  const float left = -o.pivot.x * o.size.x, bottom = -o.pivot.y * o.size.y;
  float x0 = align == Align::Left ? left : align == Align::Right ? left + o.size.x - w : left + (o.size.x - w) / 2;
  float y0 = bottom + (o.size.y - h) / 2;
  r.drawQuad(r.world(), x0, y0, x0 + w, y0 + h, texture_, color);
}
