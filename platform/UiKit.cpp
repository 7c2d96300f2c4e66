/*
 * Builds screen layouts out of objects with a Shape, Text, Image or Button component. Each
 * function adds a named child to the parent it is given, sets its rectangle and look, and returns
 * it so that the caller can adjust it or nest more inside. The larger pieces are made from the
 * smaller ones: a question is a dialog with a label and two buttons, and a button draws its icon
 * and text through picture and label.
 */
#include "platform/UiKit.h"

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Shape.h"
#include "platform/Text.h"

namespace ui {

Object& box(Object& parent, const std::string& name, Vec2 pos, Vec2 size, Color fill, float radius, Color border,
            float borderWidth) {
  Object& o = parent.addChild(name);
  o.position = {pos.x, pos.y, 0};
  o.size = size;
  auto& s = o.add<Shape>();
  s.fill = fill;
  s.radius = radius;
  s.border = border;
  s.borderWidth = borderWidth;
  s.raycastTarget = true;  // panels stop taps from reaching what lies beneath
  return o;
}

Object& dimmer(Object& parent, const std::string& name) {
  Object& o = parent.addChild(name);
  // A fixed size rather than the screen's: it covers 2000 units to each side of its centre and
  // 3000 above and below, so a larger view would show its edges.
  o.size = {4000, 6000};
  auto& s = o.add<Shape>();
  s.fill = Theme::shade;
  s.radius = 0;
  s.raycastTarget = true;
  return o;
}

Object& dialog(Object& root, float w, float h) {
  dimmer(root, "dimmer");
  return box(root, "card", {0, 0}, {w, h});
}

// Returns the root that holds both dimmer and card, so one setActive call shows or hides the whole
// question. Each button is named after the operation it calls.
Object& question(Object& parent, const std::string& name, const std::string& text, Handle<Component> target,
                 const std::string& yesOp, const std::string& yesText, const std::string& noOp,
                 const std::string& yesIcon) {
  Object& root = parent.addChild(name);
  Object& card = dialog(root, 1100, 640);
  label(card, "text", {0, 90}, {980, 300}, text, 64, Theme::ink, true);
  // 168 units: a finger's 44 points on a phone 1440 units across.
  button(card, noOp, {-250, -200}, {420, 168}, "Cancel", "ui/close", target, noOp, Style::Secondary);
  button(card, yesOp, {250, -200}, {420, 168}, yesText, yesIcon, target, yesOp);
  root.setActive(false);
  return root;
}

Object& label(Object& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& text, float fontSize,
              Color color, bool bold) {
  Object& o = parent.addChild(name);
  o.position = {pos.x, pos.y, 0};
  o.size = size;
  auto& t = o.add<Text>();
  t.setText(text);
  t.fontSize = fontSize;
  t.color = color;
  t.bold = bold;
  return o;
}

Object& picture(Object& parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size, Color tint) {
  Object& o = parent.addChild(name);
  o.position = {pos.x, pos.y, 0};
  o.size = size;
  auto& img = o.add<Image>();
  img.setSprite(sprite);
  img.tint = tint;
  img.preserveAspect = true;
  return o;
}

Object& button(Object& parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& text,
               const std::string& icon, Handle<Component> target, const std::string& op, Style style) {
  Object& o = parent.addChild(name);
  o.position = {pos.x, pos.y, 0};
  o.size = size;
  auto& s = o.add<Shape>();
  s.raycastTarget = true;
  s.radius = std::min(size.x, size.y) / 2;
  Color ink = Theme::ink;
  switch (style) {
    case Style::Primary:
      s.fill = Theme::accent;
      s.border = Theme::accentDark;
      s.borderWidth = 5;
      ink = {1, 1, 1, 1};
      break;
    case Style::Secondary:
      s.fill = Theme::soft;
      s.border = Theme::paperEdge;
      s.borderWidth = 5;
      break;
    case Style::Icon:
      s.fill = {1, 1, 1, 0.92f};
      s.border = Theme::paperEdge;
      s.borderWidth = 5;
      // Only an exactly square icon button is round; any other size keeps the pill shape from the
      // radius above.
      s.ellipse = size.x == size.y;
      ink = Theme::accentDark;
      break;
    case Style::Clear:
      s.fill = {1, 1, 1, 0};
      break;
  }
  auto& b = o.add<Button>();
  // With an empty handle the button stays unbound, and `op` is ignored.
  if (target) b.bind(target, op);
  // Any button given this icon counts as dismissing, a question's yes button included.
  b.dismisses = icon == "ui/close";  // the close and No buttons wear the close icon
  const bool hasText = !text.empty();
  if (!icon.empty()) {
    const float side = std::min(size.x, size.y) * (hasText ? 0.6f : 0.62f);
    // Beside text the icon sits near the left end: in a 420 x 168 button its centre is at -210 +
    // 92.4 = -117.6.
    const float x = hasText ? -size.x / 2 + size.y * 0.55f : 0;
    picture(o, "icon", icon, {x, 0}, {side, side}, ink);
  }
  if (hasText) {
    const float left = icon.empty() ? 0 : size.y * 0.45f;
    // The font follows the height up to 64: a height of 120 gives 48, while 168 would give 67.2
    // and is capped.
    auto& l = label(o, "label", {left, 0}, {size.x - left - size.y * 0.3f, size.y}, text,
                    std::min(64.0f, size.y * 0.4f), ink, true);
    (void)l;
  }
  return o;
}

}  // namespace ui
