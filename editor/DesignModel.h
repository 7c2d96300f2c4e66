#pragma once
// The design being edited, as one model: the base and its colours, the jewels in drawing
// order with their slots and edit ids, and which jewels are twins. The main canvas's views,
// the palette, the history, the autosave and symmetry read it here and hear of every change
// through listen(); nothing else keeps a copy of the design to hold in step.
//
// The base, its colours, the slot records and their flags are stored in util_ItemInfo's
// statics, so whoever reads those (the files, the scripts) sees what it always saw. The model
// adds what the statics cannot say: the drawing order and the twin links. A slot set in use
// by a direct write of the statics joins the drawing order after the others, in slot order;
// a twin link of a jewel that is gone no longer counts.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/structJewel.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

struct DesignBase {
  int32_t id = 0, colorType = 0;
  Color c1, c2, c3;
  bool operator==(const DesignBase&) const = default;
};

// Twin links as pairs of edit ids, the lower first, sorted: the form the history compares.
using TwinPairs = std::vector<std::pair<int32_t, int32_t>>;

struct DesignChange {
  enum class Kind {
    Base,       // the base or one of its colours
    Added,      // one jewel, editId
    Edited,     // one jewel's place, scale, angle or tint, editId
    Removed,    // one jewel, editId; the others now stand in slot order
    Cleared,    // every jewel
    Reordered,  // the drawing order (and with it the slots)
    Replaced,   // the whole design: a load, a restore or a step of the history
  };
  Kind kind;
  int32_t editId = 0;
  // Replaced by a design from a record (a load, a download, a restore), whose twins are found
  // again from their places, rather than by the history, which brings its own links back.
  bool fromRecord = false;
};

class DesignModel {
 public:
  using Listener = std::function<void(const DesignChange&)>;

  // The one design of the process (its statics are process-wide too).
  static DesignModel& current();

  // `fn` hears every change while `owner` lives, in the order of listening.
  void listen(const Handle<Component>& owner, Listener fn);

  // ---- reading ----
  // The jewels in drawing order, each with its slot in indexPos.
  std::vector<structJewel> jewels() const;
  // The slots in use, in drawing order.
  std::vector<int32_t> slots() const;
  int32_t count() const;
  bool full() const;
  // The jewel with this edit id, or null.
  const structJewel* find(int32_t editId) const;
  DesignBase base() const;
  // The edit id of a jewel's twin while both exist, or 0.
  int32_t twinOf(int32_t editId) const;
  TwinPairs twins() const;

  // ---- writing: each tells the listeners ----
  void setBase(int32_t id, int32_t colorType);
  void setBaseColor(int which, Color c);  // which: 1 to 3
  // Puts a jewel into the first free slot, last in drawing order; returns the slot, or -1 when
  // all are in use.
  int32_t add(structJewel rec);
  // Writes a slot's place, scale, angle and tint (a slot not in use is written too, as the
  // statics always were, but nobody is told).
  void edit(int32_t slot, float rotate, float scale, Vec2 pos, Color tint);
  // Takes a slot out of use; its twin stays, unlinked. The others are then drawn in slot order.
  void remove(int32_t slot);
  // Every jewel goes, its record emptied; the base stays.
  void clear();
  // Moves the jewel at place `from` of the drawing order to place `to`; the records move
  // among the slots in use so that slot order stays drawing order.
  void move(int32_t from, int32_t to);
  // The whole design at once: the jewels in drawing order (each in its indexPos slot), their
  // links. Slots not named are taken out of use and keep their records.
  void replace(const DesignBase& base, const std::vector<structJewel>& jewels, const TwinPairs& twins, bool fromRecord);
  // The state at process start: base 10000 with its colours, no jewels, no links.
  void reset();

  // ---- twin links ----
  void link(int32_t a, int32_t b);
  void unlink(int32_t editId);
  void clearTwins() { twins_.clear(); }
  // Links the jewels that stand at each other's exact mirror place (same part, scale and tint,
  // position (-x, y), angle mirrored), each at most once, off the centre line.
  void linkMirrors();
  // A jewel not linked to any, at the exact mirror place of `rec`, or null.
  const structJewel* unlinkedMirrorOf(const structJewel& rec) const;
  // Whether two records stand at each other's mirror place.
  static bool mirrors(const structJewel& a, const structJewel& b);

 private:
  void notify(const DesignChange& c);
  std::vector<int32_t> order_;                  // slots in drawing order (reconciled on read)
  std::unordered_map<int32_t, int32_t> twins_;  // edit id -> twin's edit id, both ways
  std::vector<std::pair<Handle<Component>, Listener>> listeners_;
  int notifying_ = 0;
};
