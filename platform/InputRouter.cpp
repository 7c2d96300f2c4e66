/*
 * Turns pointer, finger, wheel and key events into calls on the components of the current scene. A
 * press finds its targets through hitTest() and nearest(), and press_ keeps them until the
 * release; fingers_ and touch_ do the same for a touch, from the first contact to the last lift.
 * Targets are kept as Handles and checked at each use, because they may be destroyed in between.
 * Keys go to the focused component first, then to the others in creation order.
 */
#include "platform/InputRouter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/UiKit.h"

// Searches depth first for the topmost hit: later children before earlier ones, and children
// before the object's own components. An inactive or dying object takes its whole subtree out of
// the search.
Object* InputRouter::hitIn(Object& o, const Mat4& parentWorld, Vec2 world) {
  if (!o.activeSelf() || o.destroying()) return nullptr;
  const Mat4 m = parentWorld * o.localMatrix();
  float inv[6];
  const bool invertible = m.invert2d(inv);
  Vec2 local{};
  if (invertible) local = {inv[0] * world.x + inv[1] * world.y + inv[4], inv[2] * world.x + inv[3] * world.y + inv[5]};
  bool clipped = false;
  for (auto& c : o.components())
    if (c->clipsChildren()) clipped = !invertible || !o.containsLocal(local);
  if (!clipped)
    for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
      if (Object* h = hitIn(**it, m, world)) return h;
  // Without an inverse (a scale of 0, say) there is no local point to test; the children were
  // still searched unless a component clips them.
  if (!invertible) return nullptr;
  for (auto& c : o.components())
    if (c->isRaycastTarget() && c->hitTest(local.x, local.y)) return &o;
  return nullptr;
}

Object* InputRouter::hitTest(Vec2 world) {
  Object* root = engine_.root_.get();
  return root ? hitIn(*root, Mat4(), world) : nullptr;
}

// Climbs from the hit object towards the root until a component implements T. A click target that
// is not interactable is passed over, so an enclosing one can take the press. `owner` receives the
// same find as a Component, which can give a Handle.
template <class T>
T* InputRouter::nearest(Object* from, Component** owner) {
  for (Object* o = from; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get())) {
        if constexpr (std::is_same_v<T, ClickTarget>)
          if (!t->interactable()) continue;
        if (owner) *owner = c.get();
        return t;
      }
  return nullptr;
}

PointerEvent InputRouter::event(Vec2 px) const { return {px, engine_.renderer().pixelsToUi(px), press_.startWorld}; }

void InputRouter::pointerDown(Vec2 px) {
  hover({-1e6f, -1e6f});  // a press hides the tooltip
  press_ = {};
  press_.down = true;
  press_.startWorld = engine_.renderer().pixelsToUi(px);
  Object* hit = hitTest(press_.startWorld);
  Component* owner = nullptr;
  // The click target and the pointer target are looked up separately, so a button inside a
  // draggable area yields both: the press starts as a click and can still become a drag.
  if (nearest<ClickTarget>(hit, &owner)) {
    press_.click = owner->handleAs<Component>();
    dynamic_cast<ClickTarget*>(owner)->pressed(true);
  }
  owner = nullptr;
  if (auto* t = nearest<PointerTarget>(hit, &owner)) {
    press_.target = owner->handleAs<Component>();
    t->pointerDown(event(px));
  }
}

std::string InputRouter::tooltipShown() const {
  auto* b = dynamic_cast<Button*>(tipButton_.get());
  return b && tip_ && tip_->activeInHierarchy() ? b->tooltip : std::string();
}

void InputRouter::hover(Vec2 px) {
  Component* owner = nullptr;
  Button* b = nullptr;
  if (!press_.down)
    if (auto* t = nearest<ClickTarget>(hitTest(engine_.renderer().pixelsToUi(px)), &owner))
      b = dynamic_cast<Button*>(t);
  if (b && b->tooltip.empty()) b = nullptr;
  // Nothing changes while the same button keeps its live tooltip, or while there is no button
  // before or after. A tooltip destroyed from elsewhere is built again.
  if (b == tipButton_.get() && (!b || tip_)) return;
  if (tip_) tip_->destroy();
  tip_ = {};
  tipButton_ = b ? b->handleAs<Component>() : Handle<Component>();
  Object* root = engine_.root_.get();
  if (!b || !root) return;
  // Below the button (the tool bar runs along the top), kept inside the screen's width.
  const float w = 60 + 34.0f * float(b->tooltip.size()), h = 100;
  const Vec2 at = b->object().worldCentre();
  // How far the tooltip's centre may sit from the middle. Five characters give w = 230, so a root
  // 1080 wide allows 540 - 115 - 10 = 415 either way.
  const float half = root->size.x / 2 - w / 2 - 10;
  Object& tip = ui::box(*root, "tooltip", {std::clamp(at.x, -half, half), at.y - b->object().size.y / 2 - h / 2 - 16},
                        {w, h}, ui::Theme::ink, 24, ui::Theme::ink, 0);
  ui::label(tip, "text", {0, 0}, {w - 20, h}, b->tooltip, 52, {1, 1, 1, 1}, true);
  tip_ = tip.handle();
}

void InputRouter::pointerMove(Vec2 px) {
  hover(px);
  if (!press_.down) return;
  const PointerEvent e = event(px);
  // Past the threshold the press stays a drag until release; moving back does not restore the
  // click. beginDrag() and the first drag() get the same event.
  if (!press_.dragging && (e.world - press_.startWorld).length() > dragThreshold) {
    press_.dragging = true;
    if (auto* c = dynamic_cast<ClickTarget*>(press_.click.get())) c->pressed(false);
    press_.click = {};
    if (auto* t = dynamic_cast<PointerTarget*>(press_.target.get())) t->beginDrag(e);
  }
  if (press_.dragging)
    if (auto* t = dynamic_cast<PointerTarget*>(press_.target.get())) t->drag(e);
}

void InputRouter::pointerUp(Vec2 px) {
  if (!press_.down) return;
  const PointerEvent e = event(px);
  Press p = press_;
  // Cleared before the handlers run, so they find no press in progress.
  press_ = {};
  if (p.dragging) {
    if (auto* t = dynamic_cast<PointerTarget*>(p.target.get())) t->endDrag(e);
  } else if (auto* c = dynamic_cast<ClickTarget*>(p.click.get())) {
    c->pressed(false);
    Component* owner = nullptr;
    // The click counts only when the release finds the same target that was pressed; sliding off
    // it cancels.
    if (nearest<ClickTarget>(hitTest(e.world), &owner) && owner == p.click.get()) c->click();
  }
  if (auto* t = dynamic_cast<PointerTarget*>(p.target.get())) t->pointerUp(e);
}

void InputRouter::wheel(Vec2 px, float dy, Uint16 mods) {
  const ModsScope held(*this, mods);
  for (Object* o = hitTest(engine_.renderer().pixelsToUi(px)); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* t = dynamic_cast<PointerTarget*>(c.get()))
        if (t->scroll(dy)) return;
}

Uint16 InputRouter::keyMods() const {
  if (inKey_) return keyMods_;
  return engine_.headless() ? heldMods_ : Uint16(SDL_GetModState());
}

void InputRouter::fingerDown(int64_t id, Vec2 px, double at) {
  if (at < 0) at = engine_.time();
  if (fingers_.empty()) touch_ = {};
  if (fingers_.empty()) touch_.began = at;
  fingers_[id] = {px, px};
  // The peak count, so a tap of three still counts as three when the fingers lift one at a time.
  touch_.most = std::max(touch_.most, int(fingers_.size()));
  if (fingers_.size() == 2) {
    if (press_.down && !press_.dragging) {
      if (auto* c = dynamic_cast<ClickTarget*>(press_.click.get())) c->pressed(false);
      press_ = {};
    }
    auto a = fingers_.begin(), b = std::next(a);
    const Vec2 mid = (a->second.now + b->second.now) * 0.5f;
    Component* owner = nullptr;
    if (auto* t = nearest<GestureTarget>(hitTest(engine_.renderer().pixelsToUi(mid)), &owner)) {
      touch_.target = owner->handleAs<Component>();
      touch_.pair = {a->first, b->first};
      const Vec2 d = b->second.now - a->second.now;
      // At least one pixel, since pinchStep() divides by it.
      touch_.startDist = std::max(1.0f, d.length());
      touch_.startAngle = std::atan2(d.y, d.x);
      touch_.pinching = t->pinchBegin();
    }
  } else if (fingers_.size() > 2 && touch_.pinching) {
    // A third finger makes a tap of three, never a pinch: what the two did is taken back.
    if (auto* t = dynamic_cast<GestureTarget*>(touch_.target.get()); t && touch_.applied) t->pinch(1, 0);
    // `pinching` stays true so that fingerUp() still closes the gesture with pinchEnd().
    touch_.frozen = true;
  }
}

void InputRouter::fingerMove(int64_t id, Vec2 px) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  it->second.now = px;
  touch_.moved = std::max(touch_.moved, (px - it->second.start).length() / engine_.renderer().pixelsPerUnit());
  pinchStep();
}

void InputRouter::pinchStep() {
  auto* t = dynamic_cast<GestureTarget*>(touch_.target.get());
  // Fingers that stay within a tap's slop are a tap, not a pinch.
  if (!t || !touch_.pinching || touch_.frozen || touch_.moved <= kFingerTapSlop) return;
  auto a = fingers_.find(touch_.pair.first), b = fingers_.find(touch_.pair.second);
  if (a == fingers_.end() || b == fingers_.end()) return;
  const Vec2 d = b->second.now - a->second.now;
  // Pixels run downwards, so a turn that is counter-clockwise on the screen lowers the angle.
  float turn = -(std::atan2(d.y, d.x) - touch_.startAngle) * 180.0f / 3.14159265f;
  while (turn > 180) turn -= 360;
  while (turn < -180) turn += 360;
  // Both values count from the start of the pinch, not from the last move: fingers 100 pixels
  // apart that spread to 150 give 1.5. An angle going from 170 to -170 degrees gives a raw turn of
  // 340, wrapped to -20.
  t->pinch(d.length() / touch_.startDist, turn);
  touch_.applied = true;
}

void InputRouter::fingerUp(int64_t id, Vec2 px, double at) {
  if (at < 0) at = engine_.time();
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  it->second.now = px;
  touch_.moved = std::max(touch_.moved, (px - it->second.start).length() / engine_.renderer().pixelsPerUnit());
  if (touch_.pinching && (id == touch_.pair.first || id == touch_.pair.second)) {
    // The final step needs both fingers, so it runs before this one is erased.
    pinchStep();
    if (auto* t = dynamic_cast<GestureTarget*>(touch_.target.get())) t->pinchEnd();
    touch_.pinching = false;
  }
  fingers_.erase(it);
  if (!fingers_.empty()) return;
  // Judged over the whole touch once the last finger is up. `moved` is the furthest a finger
  // strayed, so returning to the start does not make a tap.
  if (touch_.most >= 2 && at - touch_.began <= kFingerTapSeconds && touch_.moved <= kFingerTapSlop) {
    Component* owner = nullptr;
    if (auto* t = nearest<GestureTarget>(hitTest(engine_.renderer().pixelsToUi(px)), &owner)) t->fingerTap(touch_.most);
  }
  touch_ = {};
}

template <class F>
void InputRouter::offerKeys(F&& take) {
  if (Component* f = keyFocus_.get(); f && f->activeInHierarchy())
    if (auto* t = dynamic_cast<KeyTarget*>(f)) {
      if (take(*t)) return;
    }
  auto& components = engine_.components_;
  // An index stays valid if a handler adds components and the vector reallocates; an iterator
  // would not.
  for (size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i];
    if (c && c->started() && c->activeInHierarchy())
      if (auto* t = dynamic_cast<KeyTarget*>(c))
        if (take(*t)) return;
  }
}

void InputRouter::key(SDL_Keycode k, Uint16 mods) {
  const ModsScope held(*this, mods);
  bool taken = false;
  offerKeys([k, &taken](KeyTarget& t) { return taken = t.keyDown(k); });
  if (!taken && k == SDLK_ESCAPE) dismissTopmost();
}

void InputRouter::dismissTopmost() {
  // The last one drawn is the topmost: its panel covers the others.
  Button* top = nullptr;
  // Parents are visited before children and earlier siblings before later ones, so the last match
  // wins. The click waits for the end of the walk, since it may change the tree.
  const std::function<void(Object&)> walk = [&](Object& o) {
    if (!o.activeSelf() || o.destroying()) return;
    if (auto* b = o.get<Button>(); b && b->dismisses && b->interactable()) top = b;
    for (auto& child : o.children()) walk(*child);
  };
  if (Object* root = engine_.root_.get()) walk(*root);
  if (top) top->click();
}

void InputRouter::textInput(const std::string& text) {
  offerKeys([&text](KeyTarget& t) { return t.textInput(text); });
}

bool InputRouter::typing() const {
  auto* t = dynamic_cast<const KeyTarget*>(keyFocus_.get());
  // Focus on a hidden component, or on one that takes keys but no text, is not typing.
  return t && t->typesText() && keyFocus_.get()->activeInHierarchy();
}
