/*
 * Fits a scene laid out for 1440 x 2560 units to the output it really has. frameFor() turns a
 * pixel size into a Frame, placed() sends a designed point through that frame, and arrange()
 * writes the result into an object's position, scale or size. apply() joins them: it takes the
 * output size, sets the canvas scaler to match the frame and arranges the placements again in the
 * order they were given. place() uses the frame that the last apply() left, and update() calls
 * apply() when the size has changed.
 */
#include "app/CanvasControl.h"

#include <algorithm>
#include <string>

#include "platform/Engine.h"

namespace {

constexpr float kDesignW = 1440, kDesignH = 2560;
constexpr float kHalfDesignH = kDesignH / 2;
// Of a landscape screen's width, at most this share goes to the dock.
constexpr float kDockShare = 0.45f;
// A stage-side control keeps this far inside the stage's region.
constexpr float kSideMargin = 8;

// The point that stageScale grows around: {0, 413} in portrait, from (-90 + 916) / 2, and {0, 360}
// in landscape, from (-200 + 920) / 2.
Vec2 stageDesignedCentre(bool landscape) {
  return landscape ? Vec2{0, (CanvasControl::kLandscapeStageY0 + CanvasControl::kLandscapeStageY1) / 2}
                   : Vec2{0, (CanvasControl::kPortraitStageY0 + CanvasControl::kPortraitStageY1) / 2};
}

// A dialog's dimmer must still cover the screen when the dialog is drawn smaller.
void growDimmers(Object& o, Vec2 cover) {
  // The size only grows, so arranging the dialog again for a smaller screen leaves the dimmer at
  // its larger size, which still covers.
  if (o.name == "dimmer") o.size = {std::max(o.size.x, cover.x), std::max(o.size.y, cover.y)};
  for (auto& c : o.children()) growDimmers(*c, cover);
}

}  // namespace

// h must be above 0, as it divides. A square output counts as portrait, because landscape needs w
// > h.
CanvasControl::Frame CanvasControl::frameFor(int w, int h, bool landscapeAllowed) {
  Frame f;
  const float ratio = float(w) / float(h);
  if (landscapeAllowed && w > h) {
    f.landscape = true;
    f.halfH = kLandscapeHeight / 2;
    f.ppu = float(h) / kLandscapeHeight;
    f.halfW = f.halfH * ratio;
    // For 1920 x 1080, halfH is 880 and halfW about 1564, so the dock may take 0.45 * 3129 = 1408
    // units and is scaled by 1408 / 1440 = 0.978. Its right edge lies on the screen's, the stage
    // runs from -1564 to 156, and the smaller of 1721 / 1200 and 1760 / 1120 gives a stageScale of
    // 1.43.
    f.dockScale = std::min(1.0f, kDockShare * 2 * f.halfW / kDesignW);
    f.dockX = f.halfW - kDesignW / 2 * f.dockScale;
    f.stageX0 = -f.halfW;
    f.stageX1 = f.halfW - kDesignW * f.dockScale;
    f.stageY0 = -f.halfH;
    f.stageY1 = f.halfH;
    f.stageScale = std::min((f.stageX1 - f.stageX0) / (2 * kStageHalfWidth),
                            (f.stageY1 - f.stageY0) / (kLandscapeStageY1 - kLandscapeStageY0));
  } else {
    // As the renderer's scaler has it for this screen: the design's width, or its height on
    // screens wider than 9:16.
    const bool wide = ratio > kDesignW / kDesignH;
    const float ppu = wide ? float(h) / kDesignH : float(w) / kDesignW;
    f.ppu = ppu;
    f.halfW = float(w) / 2 / ppu;
    f.halfH = float(h) / 2 / ppu;
    // For 1080 x 2400, ppu is 0.75 and halfH 1600, so rise is 320 and the stage runs from -410 to
    // 1236. The height would allow a scale of 1.64, but the width holds it to 1440 / 1200 = 1.2.
    // On screens wider than 9:16 the height is matched and rise is 0.
    f.rise = std::max(0.0f, f.halfH - kHalfDesignH);
    f.stageX0 = -f.halfW;
    f.stageX1 = f.halfW;
    f.stageY0 = kPortraitStageY0 - f.rise;
    f.stageY1 = kPortraitStageY1 + f.rise;
    // Never smaller than designed; as tall as the spare height allows, as wide as the screen.
    f.stageScale = std::max(1.0f, std::min((f.stageY1 - f.stageY0) / (kPortraitStageY1 - kPortraitStageY0),
                                           2 * f.halfW / (2 * kStageHalfWidth)));
  }
  f.stageCentre = {(f.stageX0 + f.stageX1) / 2, (f.stageY0 + f.stageY1) / 2};
  return f;
}

Vec2 CanvasControl::placed(const Frame& f, Anchor a, Vec2 d) {
  switch (a) {
    case Anchor::Top:
      // The distance to the edge shrinks with the dock: at a dockScale of 0.978 a point designed
      // at y 1100, 180 below the top, lands 176 below the screen's top.
      if (f.landscape) return {f.dockX + f.dockScale * d.x, f.halfH - f.dockScale * (kHalfDesignH - d.y)};
      return {d.x, d.y + f.rise};
    case Anchor::Bottom:
      if (f.landscape) return {f.dockX + f.dockScale * d.x, -f.halfH + f.dockScale * (d.y + kHalfDesignH)};
      return {d.x, d.y - f.rise};
    case Anchor::Stage:
    case Anchor::StageSide:
      return f.stageCentre + (d - stageDesignedCentre(f.landscape)) * f.stageScale;
    case Anchor::Cover:
    case Anchor::Stretch:
    case Anchor::Fit:
      return d;
  }
  return d;
}

// What is stored is the designed position and not the present one, so arranging again and again
// does not add up. The object is held by handle, and apply() passes over the entry once the object
// is gone.
void CanvasControl::place(Object& o, Anchor a, Vec2 designed, Vec2 size) {
  placements_.push_back({o.handle(), a, designed, size});
  arrange(placements_.back());
}

void CanvasControl::awake() {
  // Must be read before apply(), which writes its own value into the same field.
  sceneMatch_ = engine().renderer().scaler().match;
  apply();
}

void CanvasControl::update(float) {
  Renderer& r = engine().renderer();
  // The size is refreshed first, or the comparison below would use that of an earlier frame.
  r.updateOutputSize();
  if (r.outputWidth() != appliedW_ || r.outputHeight() != appliedH_) apply();
}

void CanvasControl::apply() {
  Renderer& r = engine().renderer();
  r.updateOutputSize();
  const int w = r.outputWidth(), h = r.outputHeight();
  frame_ = frameFor(w, h, m_landscape);
  CanvasScaler& s = r.scaler();
  const bool wide = float(w) / float(h) > 9.0f / 16.0f;
  if (frame_.landscape) {
    s.referenceWidth = kDesignW;
    s.referenceHeight = kLandscapeHeight;
    s.match = 1;
  } else {
    s.referenceWidth = kDesignW;
    s.referenceHeight = kDesignH;
    // frameFor() reckons with the design's width on these screens, which is what a match of 0
    // gives; a scene that sets another value would be drawn at a scale the placements do not
    // expect.
    s.match = wide ? 1 : sceneMatch_;
  }
  if (m_testText) m_testText->setText(std::to_string(w) + " : " + std::to_string(h) + (wide ? " ipad" : ""));
  // Run again now that the scaler has its new reference size, before the objects are placed.
  r.updateOutputSize();
  appliedW_ = w;
  appliedH_ = h;
  for (auto& p : placements_)
    if (p.object) arrange(p);
}

void CanvasControl::arrange(const Placement& p) const {
  Object& o = *p.object;
  const Frame& f = frame_;
  const Vec2 at = placed(f, p.anchor, p.designed);
  switch (p.anchor) {
    case Anchor::Top:
    case Anchor::Bottom:
      o.scale = {f.dockScale, f.dockScale, 1};
      o.setWorldPosition(at);
      break;
    case Anchor::Stage:
      o.scale = {f.stageScale, f.stageScale, 1};
      o.setWorldPosition(at);
      break;
    case Anchor::StageSide: {
      // A control 200 wide has an hw of 108, so on a stage from -720 to 720 its centre stays
      // within -612 and 612, and a designed x of 630 becomes 612. The inner max keeps the upper
      // limit from falling below the lower one, which std::clamp forbids; in a region too small
      // for it, the control rests against the left or lower edge.
      const float hw = o.size.x / 2 + kSideMargin, hh = o.size.y / 2 + kSideMargin;
      const Vec2 inside{std::clamp(at.x, f.stageX0 + hw, std::max(f.stageX0 + hw, f.stageX1 - hw)),
                        std::clamp(at.y, f.stageY0 + hh, std::max(f.stageY0 + hh, f.stageY1 - hh))};
      o.setWorldPosition(inside);
      break;
    }
    case Anchor::Cover: {
      // The larger ratio wins, so neither side falls short: a 1440 x 2560 picture on a screen
      // showing 1440 x 3200 units is scaled by 1.25 and loses its sides.
      const float k = std::max(2 * f.halfW / p.size.x, 2 * f.halfH / p.size.y);
      o.scale = {k, k, 1};
      o.setWorldPosition(at);
      break;
    }
    case Anchor::Stretch: {
      // A quarter pixel inside the output on each side: no pixel's centre is left uncovered,
      // and the picture is drawn whole, without being cut to the screen.
      const float inset = 0.5f / f.ppu;
      o.size = {2 * f.halfW - inset, 2 * f.halfH - inset};
      o.setWorldPosition(at);
      break;
    }
    case Anchor::Fit: {
      const float margin = 40;
      // The margin is for both sides together, 20 units each. A card 2460 high on a landscape
      // screen of 1760 units gets (1760 - 40) / 2460 = 0.70.
      const float k = std::min({1.0f, (2 * f.halfW - margin) / p.size.x, (2 * f.halfH - margin) / p.size.y});
      o.scale = {k, k, 1};
      o.setWorldPosition(at);
      // The dimmer is sized in the dialog's own units, which are drawn k times as large, hence the
      // division.
      growDimmers(o, {2 * f.halfW / k + 200, 2 * f.halfH / k + 200});
      break;
    }
  }
}
