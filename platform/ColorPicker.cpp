/*
 * Keeps the colour as hue, saturation, value and alpha, and converts to RGB for drawing and for
 * callers. layout() derives the areas from the object's size, and drawing and hit finding both use
 * it, so they agree. A press picks the active part, and later drags change that part alone. Typed
 * hex text gathers in typed_ and reaches the colour through setHex() on Enter. The "hex" child
 * made in awake() must exist before render() runs.
 */
#include "platform/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Object.h"
#include "platform/Renderer.h"
#include "platform/Text.h"

namespace {
// Picks one of six 60-degree sectors and blends inside it. Hue 210 at full saturation and value
// gives sector 3, f 0.5, and so {0, 0.5, 1}.
Color hsv(float h, float s, float v, float a) {
  // The double fmod brings negative hues into range too: -30 becomes 330, and 360 becomes 0.
  h = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f) / 60.0f;
  const int i = int(h);
  const float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p, a};
    case 1:
      return {q, v, p, a};
    case 2:
      return {p, v, t, a};
    case 3:
      return {p, q, v, a};
    case 4:
      return {t, p, v, a};
    default:
      return {v, p, q, a};
  }
}
}  // namespace

void ColorPicker::awake() {
  Object& t = object().addChild("hex");
  auto& text = t.add<Text>();
  text.fontSize = 54;
  text.bold = true;
  hexText_ = &t;
  opWithArgs("setHex", [this](const OpArgs& a) {
    if (!a.empty()) setHex(a[0]);
  });
}

ColorPicker::Layout ColorPicker::layout() const {
  // Local coordinates have their origin at the pivot. With pivot 0 and size 1000 by 500, the
  // square is 500 wide, the bars start at 530 and 640, and the info column at 750 with a width of
  // 250.
  const Object& o = object();
  Layout l{};
  l.x0 = -o.pivot.x * o.size.x;
  l.y0 = -o.pivot.y * o.size.y;
  l.side = o.size.y;
  l.barW = o.size.y * 0.16f;
  const float gap = o.size.y * 0.06f;
  l.hueX = l.x0 + l.side + gap;
  l.alphaX = l.hueX + l.barW + gap;
  l.infoX = l.alphaX + l.barW + gap;
  // A narrow object leaves no info column; render() then draws neither swatch nor text there.
  l.infoW = std::max(0.0f, l.x0 + o.size.x - l.infoX);
  return l;
}

Color ColorPicker::color() const { return hsv(h_, s_, v_, a_); }

void ColorPicker::setColor(Color c) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
  v_ = mx;
  s_ = mx > 0 ? d / mx : 0;
  // A grey has no hue of its own, so the old hue stays and the hue marker does not jump.
  if (d > 0) {
    // For {1, 0, 0.5} this gives -30, which is lifted to 330 below.
    if (mx == c.r) h_ = 60 * std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g) h_ = 60 * ((c.b - c.r) / d + 2);
    else h_ = 60 * ((c.r - c.g) / d + 4);
    if (h_ < 0) h_ += 360;
  }
  a_ = c.a;
}

std::string ColorPicker::hex() const {
  const Color c = color();
  auto ch = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", ch(c.r), ch(c.g), ch(c.b), ch(c.a));
  return buf;
}

bool ColorPicker::setHex(const std::string& in) {
  std::string s = in;
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  if (s.size() != 6 && s.size() != 8) return false;
  // Six digits leave alpha at 255, which is opaque.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < s.size() / 2; ++i) {
    const std::string part = s.substr(i * 2, 2);
    // Checked first because stoul would throw on non-digits, or accept a sign or a space. A bad
    // pair leaves the colour untouched.
    if (!std::isxdigit(static_cast<unsigned char>(part[0])) || !std::isxdigit(static_cast<unsigned char>(part[1])))
      return false;
    v[i] = unsigned(std::stoul(part, nullptr, 16));
  }
  setColor(Color::rgb255(int(v[0]), int(v[1]), int(v[2]), int(v[3])));
  changed();
  return true;
}

void ColorPicker::changed() {
  if (onChange) onChange();
}

bool ColorPicker::hitTest(float x, float y) const { return object().containsLocal({x, y}); }

ColorPicker::Part ColorPicker::partAt(Vec2 p) const {
  const Layout l = layout();
  if (p.x >= l.x0 && p.x <= l.x0 + l.side) return Part::SV;
  if (p.x >= l.hueX && p.x <= l.hueX + l.barW) return Part::Hue;
  if (p.x >= l.alphaX && p.x <= l.alphaX + l.barW) return Part::Alpha;
  if (p.x >= l.infoX) return Part::Hex;
  return Part::None;
}

void ColorPicker::applyAt(Vec2 p, bool notify) {
  const Layout l = layout();
  // Clamped, so a drag that leaves the area holds its nearest edge.
  const float ty = std::clamp((p.y - l.y0) / l.side, 0.0f, 1.0f);
  switch (active_) {
    case Part::SV:
      s_ = std::clamp((p.x - l.x0) / l.side, 0.0f, 1.0f);
      v_ = ty;
      break;
    case Part::Hue:
      // The bottom stores 360, not 0: both are red, but 360 keeps the marker at the bottom.
      h_ = (1 - ty) * 360.0f;
      break;
    case Part::Alpha:
      a_ = ty;
      break;
    default:
      return;
  }
  if (notify) changed();
}

void ColorPicker::pointerDown(const PointerEvent& e) {
  Vec2 p;
  if (!object().worldToLocal(e.world, p)) return;
  // Kept for the whole drag, so sliding from the square across a bar does not change the bar.
  active_ = partAt(p);
  if (active_ == Part::Hex) {
    editing_ = true;
    typed_.clear();
    // With the focus, typed keys reach this picker before other key targets.
    engine().setKeyFocus(this);
    SDL_StartTextInput();
    return;
  }
  stopEditing();
  applyAt(p, true);
}

void ColorPicker::drag(const PointerEvent& e) {
  Vec2 p;
  if (object().worldToLocal(e.world, p)) applyAt(p, true);
}

bool ColorPicker::keyDown(SDL_Keycode key) {
  if (!editing_) return false;
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    // Leaves edit mode before setHex() notifies. typed_ survives this call, and a text of the
    // wrong length leaves the colour as it was.
    stopEditing();
    setHex(typed_);
  } else if (key == SDLK_ESCAPE) {
    stopEditing();
  } else if (key == SDLK_BACKSPACE && !typed_.empty()) {
    typed_.pop_back();
  }
  // Other keys are swallowed too while editing, so typing sets off no shortcut elsewhere.
  return true;
}

void ColorPicker::stopEditing() {
  if (!editing_) return;
  editing_ = false;
  if (engine().hasKeyFocus(this)) engine().setKeyFocus(nullptr);
  SDL_StopTextInput();
}

bool ColorPicker::textInput(const std::string& text) {
  if (!editing_) return false;
  // Keeps hex digits only, at most eight, so a pasted "#" is dropped.
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c)) && typed_.size() < 8) typed_ += char(std::toupper(c));
  return true;
}

void ColorPicker::render(Renderer& r) {
  const Layout l = layout();
  const Mat4& w = r.world();
  const Color pure = hsv(h_, 1, 1, 1), black{0, 0, 0, 1}, white{1, 1, 1, 1};
  // Black along the bottom, white at top left and the pure hue at top right: the same axes that
  // applyAt() reads.
  r.fillGradient(w, l.x0, l.y0, l.x0 + l.side, l.y0 + l.side, black, black, pure, white, 12);
  // Hue bar: red at the top, through the spectrum, back to red at the bottom.
  for (int i = 0; i < 6; ++i) {
    const float y1 = l.y0 + l.side * (1 - i / 6.0f), y0 = l.y0 + l.side * (1 - (i + 1) / 6.0f);
    // Between multiples of 60 degrees only one channel changes, and linearly, so six plain
    // gradients show the exact spectrum.
    const Color top = hsv(i * 60.0f, 1, 1, 1), bottom = hsv((i + 1) * 60.0f, 1, 1, 1);
    r.fillGradient(w, l.hueX, y0, l.hueX + l.barW, y1, bottom, bottom, top, top);
  }
  // Alpha bar over a checkerboard.
  const int cells = 10;
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < 2; ++i) {
      const float cw = l.barW / 2, chh = l.side / cells;
      const Color c = ((i + j) % 2) ? Color{0.75f, 0.75f, 0.78f, 1} : Color{1, 1, 1, 1};
      r.fillGradient(w, l.alphaX + i * cw, l.y0 + j * chh, l.alphaX + (i + 1) * cw, l.y0 + (j + 1) * chh, c, c, c, c);
    }
  Color opaque = color(), clear = color();
  opaque.a = 1;
  clear.a = 0;
  r.fillGradient(w, l.alphaX, l.y0, l.alphaX + l.barW, l.y0 + l.side, clear, clear, opaque, opaque);
  // Markers.
  auto ring = [&](float cx, float cy, float rad, Color c) {
    std::vector<Vec2> outer, inner;
    for (int i = 0; i < 24; ++i) {
      const float a = i / 24.0f * 2 * float(M_PI);
      outer.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
      inner.push_back({cx + (rad - 8) * std::cos(a), cy + (rad - 8) * std::sin(a)});
    }
    r.fillStrip(w, outer, inner, c);
  };
  // Dark on bright values and white on dark ones, so the ring stays visible.
  ring(l.x0 + s_ * l.side, l.y0 + v_ * l.side, 26, v_ > 0.5f ? Color{0.1f, 0.1f, 0.1f, 1} : white);
  auto bar = [&](float x, float y) {
    r.fillGradient(w, x - 8, y - 9, x + l.barW + 8, y + 9, black, black, black, black);
    r.fillGradient(w, x - 4, y - 5, x + l.barW + 4, y + 5, white, white, white, white);
  };
  bar(l.hueX, l.y0 + (1 - h_ / 360.0f) * l.side);
  bar(l.alphaX, l.y0 + a_ * l.side);
  // Swatch and hex field.
  if (l.infoW > 0) {
    const Color c = color();
    const float sy0 = l.y0 + l.side * 0.4f, sy1 = l.y0 + l.side;
    if (auto was = replaced ? replaced() : std::nullopt) {
      const float mid = l.infoX + l.infoW / 2;
      r.fillGradient(w, l.infoX, sy0, mid, sy1, *was, *was, *was, *was);
      r.fillGradient(w, mid, sy0, l.infoX + l.infoW, sy1, c, c, c, c);
      r.fillGradient(w, mid - 2, sy0, mid + 2, sy1, white, white, white, white);  // a seam between the two
    } else {
      r.fillGradient(w, l.infoX, sy0, l.infoX + l.infoW, sy1, c, c, c, c);
    }
    hexText_->position = {l.infoX + l.infoW / 2, l.y0 + l.side * 0.2f, 0};
    hexText_->size = {l.infoW, l.side * 0.3f};
    auto* t = hexText_->get<Text>();
    // Shrinks in columns narrower than about 281: a width of 260 gives size 50.
    t->fontSize = std::min(54.0f, l.infoW / 5.2f);
    t->setText(editing_ ? "#" + typed_ + "_" : hex());
    t->color = editing_ ? Color{0.55f, 0.2f, 0.6f, 1} : Color{0.25f, 0.2f, 0.3f, 1};
  }
}
