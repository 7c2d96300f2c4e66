/*
 * Turns typed or pasted text into a room code and shows it, with all input going through take and
 * every change ending in redraw.
 */
#include "app/RoomCodeField.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/Object.h"
#include "platform/UiKit.h"
#include "room/RoomSession.h"

std::string RoomCodeField::take(std::string kept, const std::string& typed) {
  std::string text = typed;
  // A pasted link: the code follows "room=".
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The last "room=" counts, and the code after it replaces what was kept. Lowering changes no
  // lengths, so the position also fits `text`.
  if (const size_t at = lower.rfind("room="); at != std::string::npos) {
    text = text.substr(at + 5);
    kept.clear();
  }
  for (char t : text) {
    if (kept.size() >= kLength) break;
    // A character that codeCharacter answers with 0 is skipped, so "k7q-x2m" loses only its dash.
    if (const char c = RoomSession::codeCharacter(t)) kept += c;
    else if (t == '&' || t == '#') break;  // the rest of a pasted link
  }
  return kept;
}

bool RoomCodeField::hitTest(float x, float y) const { return object().containsLocal({x, y}); }

void RoomCodeField::setCode(const std::string& typed) {
  code_ = take("", typed);
  redraw();
}

void RoomCodeField::startEditing() {
  if (!editing_) {
    editing_ = true;
    SDL_StartTextInput();
  }
  engine().setKeyFocus(this);
  redraw();
}

void RoomCodeField::stopEditing() {
  if (!editing_) return;
  editing_ = false;
  // Focus that has already moved to another component is left there.
  if (engine().hasKeyFocus(this)) engine().setKeyFocus(nullptr);
  SDL_StopTextInput();
  redraw();
}

bool RoomCodeField::keyDown(SDL_Keycode key) {
  if (!editing_) return false;
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    // Typing ends before the callback runs, so the handler finds the field closed.
    stopEditing();
    if (onSubmit) onSubmit(code_);
  } else if (key == SDLK_ESCAPE) {
    stopEditing();
  } else if (key == SDLK_BACKSPACE && !code_.empty()) {
    code_.pop_back();
    redraw();
  }
  // While editing, the field claims every key, even those it ignores.
  return true;
}

bool RoomCodeField::textInput(const std::string& text) {
  if (!editing_) return false;
  code_ = take(code_, text);
  redraw();
  return true;
}

void RoomCodeField::redraw() {
  if (!m_text) return;
  const bool empty = code_.empty() && !editing_;
  // The underscore marks the next free place and goes away when the code is full.
  m_text->setText(empty ? kPlaceholder : code_ + (editing_ && code_.size() < kLength ? "_" : ""));
  Color faint = ui::Theme::ink;
  faint.a = 0.45f;
  m_text->color = empty ? faint : ui::Theme::ink;
}
