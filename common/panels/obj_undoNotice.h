#pragma once
// A short notice with an "Undo" button after an edit that removed jewels (a clear, a drop on
// the delete zone), or a plain one that only tells (a link copied). It takes no other taps and
// goes by itself after kShowSeconds, so it never stands in the user's way; failures and results
// that need an answer still go to the message panel.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Text.h"

class obj_undoNotice : public Component {
 public:
  static constexpr float kShowSeconds = 4.0f;
  static constexpr float kTextBesideButtonX = -150;
  const char* typeName() const override { return "obj_undoNotice"; }
  void awake() override;
  // Shows `text`; the button calls `undo` once and hides the notice. Without `undo` the notice
  // has no button and its text takes the whole bar. A newer notice replaces an older one and
  // restarts the time.
  void openNotice(const std::string& text, std::function<void()> undo);
  void onUndo();
  void hideNotice();

  Handle<Text> m_text;
  Handle<Object> m_undoBtn;

 private:
  std::function<void()> undo_;
  int shown_ = 0;  // bumps with each notice, so an older notice's timer leaves a newer one
};
