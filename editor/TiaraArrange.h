#pragma once
// The main canvas's duplicate and drawing order, on the selected jewel. Owned by its canvas
// (obj_tiaraPanel); each operation notes one history step and does nothing while editing is
// locked or on a secondary canvas.
#include <cstdint>

#include "editor/DesignModel.h"

class obj_tiaraPanel;

class TiaraArrange {
 public:
  explicit TiaraArrange(obj_tiaraPanel& canvas) : canvas_(canvas) {}

  // A copy of the selected jewel, a little offset and selected; at 100 jewels the message
  // panel says the design is full.
  void duplicate();
  // Moves the selected jewel one place up or down the drawing order, or to the top or bottom.
  void forward();
  void backward();
  void toFront();
  void toBack();
  // Moves the selected jewel to place `to` of the drawing order (clamped); the records move
  // among the slots in use so that slot order equals drawing order. It stays selected.
  void moveInOrder(int32_t to);

 private:
  obj_tiaraPanel& canvas_;
  static DesignModel& model() { return DesignModel::current(); }
  // The selected jewel's place in the drawing order, or -1.
  int32_t selectedIndex() const;
};
