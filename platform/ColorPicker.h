#pragma once
// The colour picker: a saturation/value square, a hue bar, an alpha bar, a swatch (split in
// two when there is a colour it will replace: that one on the left, its own on the right) and a hex
// field ("#RRGGBBAA"; tap it and type on a desktop: it holds the keyboard focus until Enter,
// Escape, a tap elsewhere on the picker, or the picker being hidden). It notifies `onChange` on every change,
// including each move while the user drags. The current colour is always readable.
#include <functional>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Pointer.h"

class ColorPicker : public Component, public PointerTarget, public KeyTarget {
 public:
  const char* typeName() const override { return "ColorPicker"; }
  void awake() override;

  Color color() const;
  // Sets the colour without notifying.
  void setColor(Color c);
  // Parses "RRGGBB" or "RRGGBBAA" (with or without "#"); notifies on success.
  bool setHex(const std::string& hex);
  std::string hex() const;
  std::function<void()> onChange;
  // The colour that the next change will replace, shown beside the picker's own so the user
  // sees before and after. Read when drawing; it never sets the picker's colour or notifies.
  std::function<std::optional<Color>()> replaced;

  float hue() const { return h_; }
  float saturation() const { return s_; }
  float value() const { return v_; }
  float alpha() const { return a_; }

  void render(Renderer& r) override;
  bool isRaycastTarget() const override { return true; }
  bool hitTest(float x, float y) const override;
  void pointerDown(const PointerEvent& e) override;
  void drag(const PointerEvent& e) override;
  bool keyDown(SDL_Keycode key) override;
  bool textInput(const std::string& text) override;
  bool typesText() const override { return editing_; }
  bool editing() const { return editing_; }
  // A hidden picker stops taking typed text.
  void onDisable() override { stopEditing(); }

 private:
  enum class Part { None, SV, Hue, Alpha, Hex };
  struct Layout {
    float x0, y0, side, hueX, alphaX, barW, infoX, infoW;
  };
  Layout layout() const;
  Part partAt(Vec2 local) const;
  void applyAt(Vec2 local, bool notify);
  void changed();
  void stopEditing();

  float h_ = 0, s_ = 0, v_ = 1, a_ = 1;
  Part active_ = Part::None;
  bool editing_ = false;
  std::string typed_;
  Object* hexText_ = nullptr;
};
