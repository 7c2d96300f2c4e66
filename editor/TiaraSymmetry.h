#pragma once
// The main canvas's symmetry and snapping. With symmetry on, adding or moving a jewel off the
// centre line places or moves its twin at (-x, y); scaling, turning (mirrored) and tinting one
// twin change the other. The links are the design model's: undo and redo keep them, a load or
// switching symmetry on links the jewels that stand at exact mirror places, switching it off
// unlinks all. A jewel never gets a new twin where one already stands: that one is linked
// instead. At 100 jewels the message panel says a twin cannot come.
//
// A dragged jewel snaps to the centre line and to the mirror place of another jewel; the
// guides show where. Owned by its canvas (obj_tiaraPanel), whose public operations it uses to
// add and select jewels; it writes the model's twin links itself.
#include <cstdint>

#include "editor/DesignModel.h"
#include "platform/Object.h"
#include "platform/Shape.h"

class obj_tiaraPanel;
class pref_jewelItemPanel;

class TiaraSymmetry {
 public:
  explicit TiaraSymmetry(obj_tiaraPanel& canvas) : canvas_(canvas) {}

  bool on() const { return on_; }
  // Switching on links the jewels at exact mirror places; off unlinks all. The button shows it.
  void set(bool on);
  // The edit id of a jewel's twin, or 0 (always 0 on a secondary canvas).
  int32_t twinOf(int32_t itemAddID) const;
  // After a jewel's record changed: moves, scales, turns and tints its twin to match, or brings
  // a twin (or links the one standing there) at its first place off the centre line.
  void mirrorToTwin(int32_t itemAddID);
  // True while a twin is being brought along: its own report must not mirror back, and its
  // change belongs to the history step of the jewel it follows.
  bool mirroring() const { return mirroring_; }
  // During a drag: snaps the view to the centre line or to another jewel's mirror place (not
  // while Shift or Alt is held), showing the guides; the twin follows live.
  void dragTo(pref_jewelItemPanel& view);
  void hideGuides();

  // Within this many jewel-layer units a dragged jewel snaps.
  static constexpr float kSnapDistance = 24;
  // Made by the screen's layout.
  Handle<Object> m_guideCentre, m_guideMirror;
  Handle<Shape> m_symmetryBtnShape;

 private:
  obj_tiaraPanel& canvas_;
  bool on_ = false;
  bool mirroring_ = false;
  static DesignModel& model() { return DesignModel::current(); }
  void snap(pref_jewelItemPanel& view);
};
