#pragma once
// The edit history of the current design: undo and redo of every change to its jewels, its
// base and base colours, and the background behind it, one step per gesture.
//
// A step holds only what changed: the records of the jewels that differ (before and after,
// with their places in the drawing order), the drawing order itself only when it was
// permuted, and the base or background only when they changed. Never a copy of the design.
//
// Every edit calls noteEdit(kind) before it changes anything. Edits of one repeating kind that
// follow each other within kPause seconds (a run of nudges, a colour-picker drag) make one step;
// a drag is held open from beginGesture to endGesture; every other edit is a step of its own.
// The open step is closed lazily, when the next edit, an undo or a redo comes, so it needs no
// timer: its "after" is the state just before that next change.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "editor/DesignModel.h"
#include "editor/structJewel.h"
#include "platform/Math.h"

// What the history sees of the design: the model's base, the background, the model's jewels
// in drawing order (each record carries its slot in indexPos) and their twin links.
struct DesignState {
  using Base = DesignBase;
  struct Back {
    Color colour, pattern;
    int32_t patternID = 0;
    bool operator==(const Back&) const = default;
  };
  Base base;
  Back back;
  std::vector<structJewel> jewels;
  TwinPairs twins;
  int64_t remixSource = 0;  // DesignModel::remixSource
};

class DesignHistory {
 public:
  enum class Kind {
    Single,
    Drag,
    Nudge,
    Scale,
    Turn,
    Tint,
    BaseColor1,
    BaseColor2,
    BaseColor3,
    BackColor,
    PatternColor
  };
  static constexpr size_t kDefaultLimit = 200;
  static constexpr double kPause = 0.6;  // seconds between presses that still make one step

  // capture reads the design as it is now; apply puts a state back (model, views, base,
  // background) without recording anything; now is the clock that groups presses.
  DesignHistory(std::function<DesignState()> capture, std::function<void(const DesignState&)> apply,
                std::function<double()> now);

  void noteEdit(Kind kind);
  void beginGesture();
  void endGesture();
  // Closes the open step, if any, so the next edit starts a new one.
  void flush();
  bool undo();
  bool redo();
  bool canUndo();
  bool canRedo();
  void clear();
  // While suspended (an undo being applied, a whole-design load inside another step) edits
  // are not noted.
  bool suspended() const { return suspended_ > 0; }
  // For changes that are not this person's edits (another room member's): suspend() closes the
  // open step, so it holds only what came before, and notes nothing until resume(). A drag held
  // across them goes on as a step that starts after them.
  void suspend();
  void resume();

  void setLimit(size_t steps) { limit_ = steps; }
  size_t size() const { return done_.size(); }
  // Bytes held by the steps (both stacks), for the benchmark.
  size_t bytes() const;

 private:
  struct JewelDiff {
    int32_t id = 0;
    std::optional<structJewel> before, after;
    int32_t beforeAt = -1, afterAt = -1;
  };
  struct Step {
    std::vector<JewelDiff> jewels;
    std::vector<int32_t> orderBefore, orderAfter;  // only when the surviving order was permuted
    std::optional<DesignState::Base> baseBefore, baseAfter;
    std::optional<DesignState::Back> backBefore, backAfter;
    std::optional<TwinPairs> twinsBefore, twinsAfter;  // only when the links changed
    std::optional<int64_t> sourceBefore, sourceAfter;  // only when the remix source changed
    bool empty() const {
      return jewels.empty() && orderBefore.empty() && !baseBefore && !backBefore && !twinsBefore && !sourceBefore;
    }
  };
  static Step diff(const DesignState& a, const DesignState& b);
  // The state on the other side of a step, from the state on this side.
  static DesignState across(const DesignState& s, const Step& step, bool toBefore);
  void push(Step step);
  // Takes the last step off one stack, puts its other side back, and moves it to the other.
  bool carry(bool back);

  std::function<DesignState()> capture_;
  std::function<void(const DesignState&)> apply_;
  std::function<double()> now_;
  std::optional<DesignState> open_;  // the state before the open step
  Kind openKind_ = Kind::Single;
  double lastTime_ = 0;
  bool holding_ = false;
  int suspended_ = 0;
  bool heldAcross_ = false;  // a drag was held when suspend() closed its step
  size_t limit_ = kDefaultLimit;
  std::deque<Step> done_, undone_;
};

// Exact equality of two jewel records, float bits included (so -0 and 0 differ).
bool sameJewel(const structJewel& a, const structJewel& b);
