#pragma once
// The field a room's code is typed into. A tap gives it the keyboard (the browser brings up
// its on-screen keyboard while it types text); it takes what a person would type for a code
// read aloud or copied: lower case, I and L for 1, O for 0, spaces and dashes between groups,
// or a whole pasted link (what follows "room="). What it keeps is only the code's characters,
// in upper case, six at most. Enter submits, Escape or the field being hidden ends the typing.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Pointer.h"
#include "platform/Text.h"

class RoomCodeField : public Component, public PointerTarget, public KeyTarget {
 public:
  static constexpr size_t kLength = 6;
  // Shown in the empty field.
  static constexpr const char* kPlaceholder = "Code";

  const char* typeName() const override { return "RoomCodeField"; }
  bool isRaycastTarget() const override { return true; }
  bool hitTest(float x, float y) const override;

  // `kept` with `typed` added as the field takes it.
  static std::string take(std::string kept, const std::string& typed);

  const std::string& code() const { return code_; }
  void setCode(const std::string& typed);
  bool editing() const { return editing_; }
  void startEditing();
  void stopEditing();
  // Enter, with what was typed.
  std::function<void(const std::string&)> onSubmit;

  void pointerDown(const PointerEvent&) override { startEditing(); }
  bool keyDown(SDL_Keycode key) override;
  bool textInput(const std::string& text) override;
  bool typesText() const override { return editing_; }
  void onDisable() override { stopEditing(); }

  Handle<Text> m_text;

 private:
  void redraw();
  std::string code_;
  bool editing_ = false;
};
