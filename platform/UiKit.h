#pragma once
// Building blocks for screen layouts, so every panel shares one look: rounded panels,
// pill buttons with an icon and a label, labels and pictures. Positions and sizes are in the
// parent's UI units; each call returns the new object.
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

class Object;

namespace ui {

struct Theme {
  static constexpr Color ink{0.23f, 0.16f, 0.33f, 1};         // text on light surfaces
  static constexpr Color paper{0.99f, 0.97f, 1.0f, 1};        // panel surface, opaque
  static constexpr Color paperEdge{0.80f, 0.70f, 0.90f, 1};   // panel border
  static constexpr Color accent{0.72f, 0.40f, 0.62f, 1};      // primary buttons (rose)
  static constexpr Color accentDark{0.49f, 0.25f, 0.50f, 1};  // pressed / borders
  static constexpr Color soft{0.93f, 0.88f, 0.97f, 1};        // secondary buttons
  static constexpr Color gold{0.93f, 0.78f, 0.45f, 1};        // highlights
  static constexpr Color shade{0.10f, 0.05f, 0.16f, 0.55f};   // dimmer behind dialogs
};

enum class Style { Primary, Secondary, Icon, Clear };

Object& box(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Color fill = Theme::paper, float radius = 48,
            Color border = Theme::paperEdge, float borderWidth = 6);
// A full-screen translucent layer that swallows taps on what lies beneath.
Object& dimmer(Object& parent, const std::string& name);
// A dialog: a dimmer over the screen and a card of w x h in the middle. Returns the card.
Object& dialog(Object& root, float w, float h);
// A yes / no question named `name`: "Cancel" calls `noOp`, the yes button `yesOp`. Starts hidden.
Object& question(Object& parent, const std::string& name, const std::string& text, Handle<Component> target,
                 const std::string& yesOp, const std::string& yesText, const std::string& noOp,
                 const std::string& yesIcon = "ui/check");
Object& label(Object& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& text,
              float fontSize = 60, Color color = Theme::ink, bool bold = false);
Object& picture(Object& parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size,
                Color tint = {1, 1, 1, 1});
// A button named `name` that calls `op` of `target`. `icon` is a resource path (may be empty).
Object& button(Object& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& text,
               const std::string& icon, Handle<Component> target, const std::string& op, Style style = Style::Primary);

}  // namespace ui
