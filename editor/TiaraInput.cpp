#include "editor/TiaraInput.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"

namespace {

using Kind = DesignHistory::Kind;
using JewelOp = void (pref_jewelItemPanel::*)();

// The move buttons' edits of the selected jewel, in the order of TiaraInput::Edit.
struct JewelEdit {
  JewelOp op;
  Kind kind;
};
constexpr JewelEdit kEdits[] = {
    {&pref_jewelItemPanel::onzoomBtn, Kind::Scale}, {&pref_jewelItemPanel::onpannBtn, Kind::Scale},
    {&pref_jewelItemPanel::onupBtn, Kind::Nudge},   {&pref_jewelItemPanel::ondownBtn, Kind::Nudge},
    {&pref_jewelItemPanel::onLeftBtn, Kind::Nudge}, {&pref_jewelItemPanel::onRightBtn, Kind::Nudge},
    {&pref_jewelItemPanel::onLRoBtn, Kind::Turn},   {&pref_jewelItemPanel::onRRoBtn, Kind::Turn},
};
static_assert(std::size(kEdits) == size_t(TiaraInput::Edit::TurnRight) + 1, "one row for each Edit");

// The desktop keys of the editor: key, modifiers, the operation and the history kind it is
// noted as. A row runs either a canvas operation, which notes its own steps (or none, as undo
// and redo), or an edit of the selected jewel, noted as its kind.
enum class Mods { Plain, Ctrl, CtrlShift, CtrlAny };
struct KeyBinding {
  SDL_Keycode key;
  Mods mods;
  void (obj_tiaraPanel::*canvasOp)();
  JewelOp jewelOp;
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

}  // namespace

void TiaraInput::forward(JewelOp op, DesignHistory::Kind kind) {
  if (pref_jewelItemPanel* s = canvas_.selected(); s && !canvas_.editLocked()) {
    canvas_.noteEdit(kind);
    (s->*op)();
  }
}

void TiaraInput::edit(Edit e) {
  const JewelEdit& row = kEdits[size_t(e)];
  forward(row.op, row.kind);
}

bool TiaraInput::covered(Vec2 world) const {
  // Covered means something outside the canvas takes a tap there (a jewel whose picture is
  // clear at its centre lets the tap fall through to nothing).
  const Object& self = canvas_.object();
  for (Vec2 at : {self.worldCentre(), world}) {
    Object* hit = canvas_.engine().hitTest(at);
    if (hit && !hit->isWithin(&self)) return true;
  }
  return false;
}

bool TiaraInput::keyDown(SDL_Keycode key, Uint16 mods) {
  if (!canvas_.m_isMain || canvas_.editLocked()) return false;
  const bool ctrl = (mods & KMOD_CTRL) != 0, shift = (mods & KMOD_SHIFT) != 0;
  const auto* b = std::find_if(std::begin(kKeys), std::end(kKeys),
                               [&](const KeyBinding& k) { return k.key == key && matches(k.mods, ctrl, shift); });
  if (b == std::end(kKeys)) return false;
  const bool needsJewel =
      b->jewelOp || (b->canvasOp != &obj_tiaraPanel::onUndoBtn && b->canvasOp != &obj_tiaraPanel::onRedoBtn);
  pref_jewelItemPanel* sel = canvas_.selected();
  if (needsJewel && !sel) return false;
  if (covered(sel ? sel->object().worldCentre() : canvas_.object().worldCentre())) return false;
  if (b->jewelOp) forward(b->jewelOp, b->kind.value_or(Kind::Single));
  else (canvas_.*(b->canvasOp))();
  return true;
}

bool TiaraInput::scroll(float dy, Uint16 mods) {
  if (!canvas_.m_isMain || dy == 0) return false;
  if (canvas_.editLocked() || !canvas_.selected()) return true;  // over the design the wheel scrolls nothing else
  const bool turn = (mods & KMOD_SHIFT) != 0;
  // One step per notch; wheel up grows, or turns counter-clockwise.
  const int notches = std::max(1, int(std::lround(std::fabs(dy))));
  for (int i = 0; i < notches; ++i) {
    if (turn) edit(dy > 0 ? Edit::TurnRight : Edit::TurnLeft);
    else edit(dy > 0 ? Edit::Zoom : Edit::Pann);
  }
  return true;
}

bool TiaraInput::pinchBegin() {
  pref_jewelItemPanel* s = canvas_.selected();
  if (!canvas_.m_isMain || canvas_.editLocked() || !s) return false;
  pinch_ = {s->handleAs<pref_jewelItemPanel>(), s->m_nowSacle, 0};
  if (DesignHistory* h = canvas_.history()) h->beginGesture();
  return true;
}

void TiaraInput::pinch(float factor, float degrees) {
  pref_jewelItemPanel* s = pinch_.jewel.get();
  if (!s || s != canvas_.selected() || canvas_.editLocked()) return;
  // Scale steps towards the pinched scale, each refused at the limit as a press would be.
  const float target = pinch_.startScale * factor;
  for (int guard = 0; guard < 1000; ++guard) {
    const float before = s->m_nowSacle;
    if (before < target - 0.01f) edit(Edit::Zoom);
    else if (before > target + 0.01f) edit(Edit::Pann);
    else break;
    if (s->m_nowSacle == before) break;
  }
  // Whole steps of 5 degrees, towards zero; a hair over for the rounding of the fingers' angle.
  const int want = int(degrees / 5 + (degrees > 0 ? 1e-3f : -1e-3f));
  while (pinch_.turned < want) {
    edit(Edit::TurnRight);
    ++pinch_.turned;
  }
  while (pinch_.turned > want) {
    edit(Edit::TurnLeft);
    --pinch_.turned;
  }
}

void TiaraInput::pinchEnd() {
  pinch_ = {};
  if (DesignHistory* h = canvas_.history()) h->endGesture();
}

bool TiaraInput::fingerTap(int fingers) {
  if (!canvas_.m_isMain) return false;
  // Two fingers undo, three redo, as the keys do: not while a panel covers the canvas.
  if (fingers != 2 && fingers != 3) return false;
  if (!covered(canvas_.object().worldCentre())) fingers == 2 ? canvas_.onUndoBtn() : canvas_.onRedoBtn();
  return true;
}

// ---- dragging ----

void TiaraInput::dragBegan(pref_jewelItemPanel& view) {
  if (DesignHistory* h = canvas_.history()) h->beginGesture();
  dragMoved(view);
}

void TiaraInput::dragMoved(pref_jewelItemPanel& view) {
  if (!canvas_.m_isMain) return;
  canvas_.symmetryPart().dragTo(view);
  if (!m_deleteZone) return;
  m_deleteZone->setActive(true);
  const bool lit = view.object().position.y < kDeleteBelowY;
  if (m_deleteZoneShape)
    m_deleteZoneShape->fill = lit ? Color{0.86f, 0.18f, 0.26f, 0.55f} : Color{0.86f, 0.18f, 0.26f, 0.18f};
}

void TiaraInput::dragEnded(bool deleted) {
  if (m_deleteZone) m_deleteZone->setActive(false);
  canvas_.symmetryPart().hideGuides();
  if (DesignHistory* h = canvas_.history()) h->endGesture();
  if (deleted && canvas_.m_undoNotice)
    canvas_.m_undoNotice->openNotice("Jewel deleted", [c = canvas_.handleAs<obj_tiaraPanel>()] {
      if (c) c->onUndoBtn();
    });
}
