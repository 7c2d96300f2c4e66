#pragma once
// A picture (by resource path) drawn over the object's rectangle and multiplied by a tint,
// so a white pixel shows exactly the tint. Without a sprite it draws nothing, unless
// `fillWhenEmpty` makes it a plain rectangle of the tint colour.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/SpriteCache.h"

class Image : public Component {
 public:
  const char* typeName() const override { return "Image"; }

  // Loads by resource path; an empty path or a missing picture leaves no sprite.
  void setSprite(const std::string& resourcePath);
  void setSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  std::string spritePath() const { return sprite_ ? sprite_->path() : std::string(); }
  // Sets the object's size to the picture's natural size.
  void setNativeSize();

  Color tint;
  bool fillWhenEmpty = false;
  bool raycastTarget = false;
  bool alphaHitTest = false;  // a hit counts only where the picture's alpha is above 0
  bool preserveAspect = false;

  void render(Renderer& r) override;
  bool isRaycastTarget() const override { return raycastTarget; }
  bool hitTest(float x, float y) const override;

 private:
  void drawRect(float& x0, float& y0, float& x1, float& y1) const;
  std::shared_ptr<Sprite> sprite_;
};
