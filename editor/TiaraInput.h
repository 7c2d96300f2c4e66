#pragma once
// The main canvas's input: the move buttons' edits of the selected jewel, the desktop keys (one
// table of key, modifiers, operation and history kind), the wheel, pinches and twists, two- and
// three-finger taps, and a jewel's drag (its history step and the delete zone). Owned by its
// canvas (obj_tiaraPanel), which takes the engine's input and hands it here; every input goes
// through the canvas's edit operations, so their limits and the edit lock hold.
#include <SDL.h>

#include "editor/DesignHistory.h"
#include "platform/Object.h"
#include "platform/Shape.h"

class obj_tiaraPanel;
class pref_jewelItemPanel;

class TiaraInput {
 public:
  explicit TiaraInput(obj_tiaraPanel& canvas) : canvas_(canvas) {}

  // A move button's edit of the selected jewel, noted in the history as its kind.
  enum class Edit { Zoom, Pann, Up, Down, Left, Right, TurnLeft, TurnRight };
  void edit(Edit e);

  // Delete, arrows, + and -, [ and ], Ctrl+D, Page Up/Down, Home and End go to the selected
  // jewel; Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo. True when the key was used. Without a
  // selected jewel (undo and redo aside), while editing is locked, or while a panel covers the
  // canvas or the selected jewel, every key is left to others.
  bool keyDown(SDL_Keycode key, Uint16 mods);
  // The wheel scales the selected jewel, with Shift it turns it, one step a notch.
  bool scroll(float dy, Uint16 mods);
  // A pinch scales and a twist turns the selected jewel, as one history step.
  bool pinchBegin();
  void pinch(float factor, float degrees);
  void pinchEnd();
  // Two fingers undo, three redo, unless a panel covers the canvas.
  bool fingerTap(int fingers);
  // Whether something outside the canvas takes a tap at its middle or at `world`.
  bool covered(Vec2 world) const;

  // A jewel view's drag: one history step per drag; the delete zone shows while it lasts, lit
  // while the jewel would go; a drag that deleted offers "Undo".
  void dragBegan(pref_jewelItemPanel& view);
  void dragMoved(pref_jewelItemPanel& view);
  void dragEnded(bool deleted);
  // A jewel dropped below this jewel-layer height is deleted.
  static constexpr float kDeleteBelowY = -1130.0f;
  // Made by the screen's layout.
  Handle<Object> m_deleteZone;
  Handle<Shape> m_deleteZoneShape;

 private:
  obj_tiaraPanel& canvas_;
  struct Pinch {
    Handle<pref_jewelItemPanel> jewel;
    float startScale = 1;
    int turned = 0;  // turn steps taken in this gesture, + counter-clockwise
  } pinch_;
  // Runs a jewel's own edit on the selected jewel, noted in the history as `kind`.
  void forward(void (pref_jewelItemPanel::*op)(), DesignHistory::Kind kind);
};
