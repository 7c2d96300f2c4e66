#pragma once
// What the engine's input hands to components. Positions are in UI units of the canvas
// (world) and in output pixels.
#include "platform/Math.h"

struct PointerEvent {
  Vec2 pixels;
  Vec2 world;
  Vec2 pressWorld;  // where the press began
};

// A component that follows a pointer: the nearest one above the pressed object gets the
// press, and the drag once the pointer has moved past the drag threshold.
class PointerTarget {
 public:
  virtual ~PointerTarget() = default;
  virtual void pointerDown(const PointerEvent&) {}
  virtual void beginDrag(const PointerEvent&) {}
  virtual void drag(const PointerEvent&) {}
  virtual void endDrag(const PointerEvent&) {}
  virtual void pointerUp(const PointerEvent&) {}
  // Mouse wheel over the target; returns true when used.
  virtual bool scroll(float dy) { return false; }
};

// A component that reacts to a tap: a press and release on it without a drag in between.
class ClickTarget {
 public:
  virtual ~ClickTarget() = default;
  virtual bool interactable() const { return true; }
  virtual void pressed(bool down) {}
  virtual void click() = 0;
};

// A component that takes two-finger gestures: a pinch (the fingers' distance as a factor of
// where it began) and a twist (their turn in degrees, counter-clockwise on the screen
// positive), both counted from the gesture's start, and taps of two or more fingers. The
// nearest one above the object under the fingers' midpoint gets them.
class GestureTarget {
 public:
  virtual ~GestureTarget() = default;
  virtual bool pinchBegin() { return false; }  // true when it takes the gesture
  virtual void pinch(float factor, float degrees) {}
  virtual void pinchEnd() {}
  virtual bool fingerTap(int fingers) { return false; }
};
