#pragma once
// Input routing: pointer presses, drags and wheel turns go to the components under them
// (hit testing topmost first), fingers make pinches, twists and multi-finger taps, and keys
// and typed text go to the component holding the keyboard focus, then to the others.
#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Pointer.h"

class Engine;
class Object;
struct Mat4;

// Components that want desktop keys.
class KeyTarget {
 public:
  virtual ~KeyTarget() = default;
  virtual bool keyDown(SDL_Keycode key) = 0;
  virtual bool textInput(const std::string& text) { return false; }
  // True while it takes typed text (a field being edited), not only keys: the browser then
  // brings up the on-screen keyboard.
  virtual bool typesText() const { return false; }
};

class InputRouter {
 public:
  explicit InputRouter(Engine& engine) : engine_(engine) {}
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  // Pointer input in output pixels; taps and drags go through hit testing.
  void pointerDown(Vec2 px);
  void pointerMove(Vec2 px);
  void pointerUp(Vec2 px);
  void wheel(Vec2 px, float dy, Uint16 mods = KMOD_NONE);
  // Touch fingers, by SDL finger id, in output pixels. Two fingers make a pinch and twist for
  // the GestureTarget under their midpoint; a quick touch of two or more fingers that hardly
  // moves is a tap of that many fingers. One finger is left to the pointer (SDL turns it into
  // mouse events); a second one cancels a press that has not become a drag.
  // A tap's time is measured between the first finger's down and the last one's up, in the
  // events' own seconds (`at`, from the window system), or on the engine's clock when `at` is
  // negative: never by the frames between them, which an idle window or page does not run.
  // Fingers that stay within the tap's slop never pinch or twist, and a third finger takes
  // back what the first two did.
  void fingerDown(int64_t id, Vec2 px, double at = -1);
  void fingerMove(int64_t id, Vec2 px);
  void fingerUp(int64_t id, Vec2 px, double at = -1);
  // The slop is in UI units, so a finger may shift as far on a dense phone screen as on a window:
  // 32 units are 12 pixels in a 540 x 960 window and about 9 CSS pixels on a 390-point phone.
  static constexpr float kFingerTapSeconds = 0.35f, kFingerTapSlop = 32;
  size_t fingersDown() const { return fingers_.size(); }
  // Keys and typed text go first to the component holding the keyboard focus (a field being
  // typed in), then to the others in creation order until one takes them.
  void key(SDL_Keycode k, Uint16 mods = KMOD_NONE);
  void textInput(const std::string& text);
  // The modifier keys (KMOD_CTRL, KMOD_SHIFT, KMOD_ALT) held with the key or wheel turn being
  // handled; otherwise those held now (in a window, the keyboard's; headless, setHeldMods's).
  Uint16 keyMods() const;
  void setHeldMods(Uint16 mods) { heldMods_ = mods; }
  void setKeyFocus(Component* c) { keyFocus_ = c ? c->handleAs<Component>() : Handle<Component>(); }
  bool hasKeyFocus(const Component* c) const { return c && keyFocus_.get() == c; }
  // Whether a field is being typed in (the browser shows the on-screen keyboard meanwhile).
  bool typing() const;
  // The topmost active object whose graphic takes a hit at a world point (UI units).
  Object* hitTest(Vec2 world);
  float dragThreshold = 16;  // UI units

  // The tooltip being shown ("" when none).
  std::string tooltipShown() const;
  // Whether a pointer button is down.
  bool pressing() const { return press_.down; }
  // Forgets the press (its scene is going away).
  void dropPress() { press_ = {}; }

 private:
  Object* hitIn(Object& o, const Mat4& parentWorld, Vec2 world);
  template <class T>
  T* nearest(Object* from, Component** owner = nullptr);
  PointerEvent event(Vec2 px) const;
  void pinchStep();
  // Offers a key or typed text to the focus, then to the components in creation order.
  template <class F>
  void offerKeys(F&& take);
  // Escape that no component took: presses the topmost shown close or No button.
  void dismissTopmost();
  // The mouse moving with no button down: shows the tooltip of the button under it, if any.
  void hover(Vec2 px);
  Handle<Object> tip_;           // the shown tooltip, a child of the scene's root
  Handle<Component> tipButton_;  // the button it belongs to

  Engine& engine_;
  Handle<Component> keyFocus_;
  Uint16 keyMods_ = KMOD_NONE, heldMods_ = KMOD_NONE;
  bool inKey_ = false;
  // The modifiers of the key or wheel event being handled, for as long as it is handled.
  struct ModsScope {
    InputRouter& r;
    ModsScope(InputRouter& router, Uint16 mods) : r(router) {
      r.keyMods_ = mods;
      r.inKey_ = true;
    }
    ~ModsScope() { r.inKey_ = false; }
  };

  struct Finger {
    Vec2 start, now;
  };
  std::map<int64_t, Finger> fingers_;
  struct Touch {
    double began = 0;
    int most = 0;
    float moved = 0;
    bool pinching = false;
    bool applied = false;                    // the pinch has changed something
    bool frozen = false;                     // more than two fingers: the pinch follows them no more
    std::pair<int64_t, int64_t> pair{0, 0};  // the two fingers the pinch began with
    float startDist = 1, startAngle = 0;
    Handle<Component> target;  // GestureTarget
  } touch_;

  // The one tracked pointer.
  struct Press {
    bool down = false;
    bool dragging = false;
    Vec2 startWorld;
    Handle<Component> click;   // ClickTarget
    Handle<Component> target;  // PointerTarget
  } press_;
};
