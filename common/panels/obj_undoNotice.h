#pragma once
// A short notice with an "Undo" button after an edit that removed jewels (a clear, a drop on
// the delete zone). It takes no other taps and goes by itself after kShowSeconds; failures and
// results still go to the message panel.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Text.h"

class obj_undoNotice : public Component {
 public:
  static constexpr float kShowSeconds = 4.0f;
  const char* typeName() const override { return "obj_undoNotice"; }
  void awake() override;
  // Shows `text`; the button calls `undo` once and hides the notice. A newer notice replaces
  // an older one and restarts the time.
  void openNotice(const std::string& text, std::function<void()> undo);
  void onUndo();
  void hideNotice();

  Handle<Text> m_text;

 private:
  std::function<void()> undo_;
  int shown_ = 0;  // bumps with each notice, so an older notice's timer leaves a newer one
};
