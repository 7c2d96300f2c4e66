// The main canvas's input: the move buttons' edits, desktop keys, the wheel and touch gestures
// (obj_tiaraPanel.h).
#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"

namespace {

using Kind = DesignHistory::Kind;

// The desktop keys of the editor: key, modifiers, the operation and the history kind it is
// noted as. Operations without a kind note their own steps (or none, as undo and redo).
enum class Mods { Plain, Ctrl, CtrlShift, CtrlAny };
struct KeyBinding {
  SDL_Keycode key;
  Mods mods;
  void (obj_tiaraPanel::*canvasOp)();      // the canvas's own operation, or
  void (pref_jewelItemPanel::*jewelOp)();  // an edit of the selected jewel, noted as `kind`
  std::optional<Kind> kind;
};

constexpr KeyBinding kKeys[] = {
    {SDLK_z, Mods::Ctrl, &obj_tiaraPanel::onUndoBtn, nullptr, std::nullopt},
    {SDLK_z, Mods::CtrlShift, &obj_tiaraPanel::onRedoBtn, nullptr, std::nullopt},
    {SDLK_y, Mods::CtrlAny, &obj_tiaraPanel::onRedoBtn, nullptr, std::nullopt},
    {SDLK_d, Mods::CtrlAny, &obj_tiaraPanel::onDuplicateBtn, nullptr, std::nullopt},
    {SDLK_PAGEUP, Mods::Plain, &obj_tiaraPanel::onForwardBtn, nullptr, std::nullopt},
    {SDLK_PAGEDOWN, Mods::Plain, &obj_tiaraPanel::onBackwardBtn, nullptr, std::nullopt},
    {SDLK_HOME, Mods::Plain, &obj_tiaraPanel::onFrontBtn, nullptr, std::nullopt},
    {SDLK_END, Mods::Plain, &obj_tiaraPanel::onToBackBtn, nullptr, std::nullopt},
    {SDLK_DELETE, Mods::Plain, &obj_tiaraPanel::onDelBtn, nullptr, std::nullopt},
    {SDLK_BACKSPACE, Mods::Plain, &obj_tiaraPanel::onDelBtn, nullptr, std::nullopt},
    {SDLK_UP, Mods::Plain, nullptr, &pref_jewelItemPanel::onupBtn, Kind::Nudge},
    {SDLK_DOWN, Mods::Plain, nullptr, &pref_jewelItemPanel::ondownBtn, Kind::Nudge},
    {SDLK_LEFT, Mods::Plain, nullptr, &pref_jewelItemPanel::onLeftBtn, Kind::Nudge},
    {SDLK_RIGHT, Mods::Plain, nullptr, &pref_jewelItemPanel::onRightBtn, Kind::Nudge},
    {SDLK_PLUS, Mods::Plain, nullptr, &pref_jewelItemPanel::onzoomBtn, Kind::Scale},
    {SDLK_EQUALS, Mods::Plain, nullptr, &pref_jewelItemPanel::onzoomBtn, Kind::Scale},
    {SDLK_KP_PLUS, Mods::Plain, nullptr, &pref_jewelItemPanel::onzoomBtn, Kind::Scale},
    {SDLK_MINUS, Mods::Plain, nullptr, &pref_jewelItemPanel::onpannBtn, Kind::Scale},
    {SDLK_KP_MINUS, Mods::Plain, nullptr, &pref_jewelItemPanel::onpannBtn, Kind::Scale},
    {SDLK_LEFTBRACKET, Mods::Plain, nullptr, &pref_jewelItemPanel::onLRoBtn, Kind::Turn},
    {SDLK_RIGHTBRACKET, Mods::Plain, nullptr, &pref_jewelItemPanel::onRRoBtn, Kind::Turn},
};

bool matches(Mods want, bool ctrl, bool shift) {
  switch (want) {
    case Mods::Plain:
      return !ctrl;  // Shift does not matter
    case Mods::Ctrl:
      return ctrl && !shift;
    case Mods::CtrlShift:
      return ctrl && shift;
    case Mods::CtrlAny:
      return ctrl;
  }
  return false;
}

// The move buttons' edits of the selected jewel, with their history kinds.
struct JewelEdit {
  void (pref_jewelItemPanel::*op)();
  Kind kind;
};
constexpr JewelEdit kZoom{&pref_jewelItemPanel::onzoomBtn, Kind::Scale};
constexpr JewelEdit kPann{&pref_jewelItemPanel::onpannBtn, Kind::Scale};
constexpr JewelEdit kUp{&pref_jewelItemPanel::onupBtn, Kind::Nudge};
constexpr JewelEdit kDown{&pref_jewelItemPanel::ondownBtn, Kind::Nudge};
constexpr JewelEdit kLeft{&pref_jewelItemPanel::onLeftBtn, Kind::Nudge};
constexpr JewelEdit kRight{&pref_jewelItemPanel::onRightBtn, Kind::Nudge};
constexpr JewelEdit kTurnLeft{&pref_jewelItemPanel::onLRoBtn, Kind::Turn};
constexpr JewelEdit kTurnRight{&pref_jewelItemPanel::onRRoBtn, Kind::Turn};

}  // namespace

void obj_tiaraPanel::forward(void (pref_jewelItemPanel::*edit)(), DesignHistory::Kind kind) {
  if (pref_jewelItemPanel* s = selected(); s && !m_editLocked) {
    noteEdit(kind);
    (s->*edit)();
  }
}

void obj_tiaraPanel::onzoomBtn() { forward(kZoom.op, kZoom.kind); }
void obj_tiaraPanel::onpannBtn() { forward(kPann.op, kPann.kind); }
void obj_tiaraPanel::onupBtn() { forward(kUp.op, kUp.kind); }
void obj_tiaraPanel::ondownBtn() { forward(kDown.op, kDown.kind); }
void obj_tiaraPanel::onLeftBtn() { forward(kLeft.op, kLeft.kind); }
void obj_tiaraPanel::onRightBtn() { forward(kRight.op, kRight.kind); }
void obj_tiaraPanel::onLRoBtn() { forward(kTurnLeft.op, kTurnLeft.kind); }
void obj_tiaraPanel::onRRoBtn() { forward(kTurnRight.op, kTurnRight.kind); }

bool obj_tiaraPanel::covered(Vec2 world) const {
  // Covered means something outside this canvas takes a tap there (a jewel whose picture is
  // clear at its centre lets the tap fall through to nothing).
  for (Vec2 at : {object().worldCentre(), world}) {
    Object* hit = engine().hitTest(at);
    if (hit && !hit->isWithin(&object())) return true;
  }
  return false;
}

bool obj_tiaraPanel::keyDown(SDL_Keycode key) {
  if (!m_isMain || m_editLocked) return false;
  const Uint16 mods = engine().keyMods();
  const bool ctrl = (mods & KMOD_CTRL) != 0, shift = (mods & KMOD_SHIFT) != 0;
  const auto* b = std::find_if(std::begin(kKeys), std::end(kKeys),
                               [&](const KeyBinding& k) { return k.key == key && matches(k.mods, ctrl, shift); });
  if (b == std::end(kKeys)) return false;
  const bool needsJewel =
      b->jewelOp || (b->canvasOp != &obj_tiaraPanel::onUndoBtn && b->canvasOp != &obj_tiaraPanel::onRedoBtn);
  // Without a selected jewel, or while a panel covers the canvas or the jewel, the key is left
  // to others.
  pref_jewelItemPanel* sel = selected();
  if (needsJewel && !sel) return false;
  if (covered(sel ? sel->object().worldCentre() : object().worldCentre())) return false;
  if (b->jewelOp) forward(b->jewelOp, b->kind.value_or(Kind::Single));
  else (this->*(b->canvasOp))();
  return true;
}

// ---- wheel and touch gestures ----

bool obj_tiaraPanel::scroll(float dy) {
  if (!m_isMain || dy == 0) return false;
  if (m_editLocked || !selected()) return true;  // over the design the wheel scrolls nothing else
  const bool turn = (engine().keyMods() & KMOD_SHIFT) != 0;
  // One step per notch; wheel up grows, or turns counter-clockwise.
  const int notches = std::max(1, int(std::lround(std::fabs(dy))));
  for (int i = 0; i < notches; ++i) {
    if (turn) dy > 0 ? onRRoBtn() : onLRoBtn();
    else dy > 0 ? onzoomBtn() : onpannBtn();
  }
  return true;
}

bool obj_tiaraPanel::pinchBegin() {
  pref_jewelItemPanel* s = selected();
  if (!m_isMain || m_editLocked || !s) return false;
  m_pinch = {s->handleAs<pref_jewelItemPanel>(), s->m_nowSacle, 0};
  if (DesignHistory* h = history()) h->beginGesture();
  return true;
}

void obj_tiaraPanel::pinch(float factor, float degrees) {
  pref_jewelItemPanel* s = m_pinch.jewel.get();
  if (!s || s != selected() || m_editLocked) return;
  // Scale steps towards the pinched scale, each refused at the limit as a press would be.
  const float target = m_pinch.startScale * factor;
  for (int guard = 0; guard < 1000; ++guard) {
    const float before = s->m_nowSacle;
    if (before < target - 0.01f) onzoomBtn();
    else if (before > target + 0.01f) onpannBtn();
    else break;
    if (s->m_nowSacle == before) break;
  }
  // Whole steps of 5 degrees, towards zero; a hair over for the rounding of the fingers' angle.
  const int want = int(degrees / 5 + (degrees > 0 ? 1e-3f : -1e-3f));
  while (m_pinch.turned < want) {
    onRRoBtn();
    ++m_pinch.turned;
  }
  while (m_pinch.turned > want) {
    onLRoBtn();
    --m_pinch.turned;
  }
}

void obj_tiaraPanel::pinchEnd() {
  m_pinch = {};
  if (DesignHistory* h = history()) h->endGesture();
}

bool obj_tiaraPanel::fingerTap(int fingers) {
  if (!m_isMain) return false;
  // Two fingers undo, three redo, as the keys do: not while a panel covers the canvas.
  if (fingers != 2 && fingers != 3) return false;
  if (!covered(object().worldCentre())) fingers == 2 ? onUndoBtn() : onRedoBtn();
  return true;
}
