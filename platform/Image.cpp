/*
 * Draws a sprite or a plain tinted rectangle and answers hit tests on it. Both render() and
 * hitTest() take their bounds from drawRect(), in the object's own units with the pivot at the
 * origin, so a sprite is hit where it is drawn.
 */
#include "platform/Image.h"

#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/Renderer.h"

void Image::setSprite(const std::string& resourcePath) {
  sprite_ = resourcePath.empty() ? nullptr : engine().sprites().load(resourcePath);
}

void Image::setNativeSize() {
  if (sprite_) object().size = {float(sprite_->naturalWidth()), float(sprite_->naturalHeight())};
}

void Image::drawRect(float& x0, float& y0, float& x1, float& y1) const {
  const Object& o = object();
  x0 = -o.pivot.x * o.size.x;
  y0 = -o.pivot.y * o.size.y;
  x1 = x0 + o.size.x;
  y1 = y0 + o.size.y;
  // Shrinks one side around the centre: a 200 x 100 picture in a 100 x 100 object has want 2 and
  // have 1, so it becomes 100 x 50.
  if (preserveAspect && sprite_ && sprite_->naturalHeight() > 0 && o.size.y > 0) {
    const float want = float(sprite_->naturalWidth()) / float(sprite_->naturalHeight());
    const float have = o.size.x / o.size.y;
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    if (have > want) {
      const float w = o.size.y * want;
      x0 = cx - w / 2;
      x1 = cx + w / 2;
    } else {
      const float h = o.size.x / want;
      y0 = cy - h / 2;
      y1 = cy + h / 2;
    }
  }
}

void Image::render(Renderer& r) {
  float x0, y0, x1, y1;
  drawRect(x0, y0, x1, y1);
  if (!sprite_) {
    if (fillWhenEmpty) r.drawQuad(r.world(), x0, y0, x1, y1, nullptr, tint);
    return;
  }
  const float px = std::max(x1 - x0, y1 - y0) * r.pixelScale(r.world());
  if (SDL_Texture* t = sprite_->texture(r.sdl(), px)) r.drawQuad(r.world(), x0, y0, x1, y1, t, tint);
}

bool Image::hitTest(float x, float y) const {
  float x0, y0, x1, y1;
  drawRect(x0, y0, x1, y1);
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  if (!alphaHitTest || !sprite_) return true;
  // Turns the point into fractions of the picture. y is flipped because local y points up: the top
  // edge gives 0.
  return sprite_->alphaAt((x - x0) / (x1 - x0), (y1 - y) / (y1 - y0)) > 0;
}
