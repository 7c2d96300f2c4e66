#pragma once
// The screen-shape rule and the screen's arrangement. Runs when created, when the scene starts,
// and again whenever the output changes size (a resize, a maximise, a rotation).
//
// Shape rule: on a portrait screen the canvas scaler matches the 1440 x 2560 design's width, or,
// on screens wider than 9:16, its height (at 9:16 or narrower the scaler keeps what the scene
// set). On a landscape screen, where the scene allows it (`m_landscape`), the scaler shows
// kLandscapeHeight units of height, so that the design's panels fit beside the canvas.
//
// Arrangement: scenes are laid out for a 9:16 screen. An object given a placement (`place`)
// moves with the screen: the top bar keeps to the top edge and the panels to the bottom edge; the
// stage (the design view and what sits around it) takes the height between them, and grows into
// it; on a landscape screen the top bar and the panels form a dock at the right and the stage
// takes the rest of the width. Backdrops cover the whole screen; dialogs shrink to fit it.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Text.h"

class CanvasControl : public Component {
 public:
  enum class Anchor {
    Top,        // keeps its distance from the top edge; in the dock in landscape
    Bottom,     // keeps its distance from the bottom edge; in the dock in landscape
    Stage,      // the stage's frame: moved and scaled with the stage
    StageSide,  // moved with the stage, kept at its own size and inside the stage's region
    Cover,      // centred and scaled to cover the whole screen, cut at its edges (a picture)
    Stretch,    // sized to the screen (a plain or patterned backdrop)
    Fit,        // centred and scaled down (never up) to fit on the screen
  };
  // How the screen is arranged now, in UI units (origin at the centre of the output, y up).
  struct Frame {
    bool landscape = false;
    float halfW = 720, halfH = 1280;  // what the screen shows
    float ppu = 1;                    // pixels per unit
    float rise = 0;                   // portrait: how far the edges lie beyond the 9:16 design's
    float dockScale = 1;              // landscape: the dock's scale, and its centre line's x
    float dockX = 0;
    float stageX0 = -720, stageX1 = 720, stageY0 = -90, stageY1 = 916;  // the stage's region
    float stageScale = 1;
    Vec2 stageCentre{0, 413};  // where the stage's designed centre lands
  };
  // The design's height on a landscape screen, and the stage's designed region in each
  // orientation (x from -kStageHalfWidth to kStageHalfWidth).
  static constexpr float kLandscapeHeight = 1760;
  static constexpr float kStageHalfWidth = 600;
  static constexpr float kPortraitStageY0 = -90, kPortraitStageY1 = 916;
  static constexpr float kLandscapeStageY0 = -200, kLandscapeStageY1 = 920;

  // The arrangement of an output of w x h pixels, and where a placed point goes in it.
  static Frame frameFor(int w, int h, bool landscapeAllowed);
  static Vec2 placed(const Frame& f, Anchor a, Vec2 designed);

  const char* typeName() const override { return "CanvasControl"; }
  void awake() override;
  void start() override { apply(); }
  void update(float) override;

  // Gives `o` a placement; `designed` is its position in the 9:16 design, in the root's units,
  // and `size` (Fit) what must fit on the screen. Placements are applied in the order given:
  // give a parent its placement before its children.
  void place(Object& o, Anchor a, Vec2 designed, Vec2 size = {1440, 2560});
  const Frame& frame() const { return frame_; }

  Handle<Text> m_testText;
  bool m_landscape = false;

 private:
  struct Placement {
    Handle<Object> object;
    Anchor anchor;
    Vec2 designed, size;
  };
  void apply();
  void arrange(const Placement& p) const;
  float sceneMatch_ = 0;  // the scene's own match, restored when the screen is narrow again
  int appliedW_ = 0, appliedH_ = 0;
  Frame frame_;
  std::vector<Placement> placements_;
};
