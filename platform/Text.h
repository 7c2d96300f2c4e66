#pragma once
// A line or block of text in the object's rectangle. A "\n" starts a new line; longer lines
// wrap at the rectangle's width. The font size is in the object's own units, so text scales
// with its object.
#include <SDL2/SDL.h>

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

class Text : public Component {
 public:
  enum class Align { Left, Center, Right };
  ~Text() override;
  const char* typeName() const override { return "Text"; }

  void setText(std::string t) { text_ = std::move(t); }
  const std::string& text() const { return text_; }

  float fontSize = 60;
  Color color{0.2f, 0.15f, 0.3f, 1};
  Align align = Align::Center;
  bool bold = false;

  void render(Renderer& r) override;

 private:
  std::string text_;
  SDL_Texture* texture_ = nullptr;
  std::string renderedText_;
  int renderedPx_ = 0, renderedWrap_ = 0;
  bool renderedBold_ = false;
  int texW_ = 0, texH_ = 0;
};
