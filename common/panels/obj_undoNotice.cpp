/*
 * Shows a timed notice and holds its undo callback until it is used, replaced or hidden.
 */
#include "common/panels/obj_undoNotice.h"

#include "platform/Object.h"

void obj_undoNotice::awake() {
  op("onUndo", [this] { onUndo(); });
  op("hideNotice", [this] { hideNotice(); });
}

void obj_undoNotice::openNotice(const std::string& text, std::function<void()> undo) {
  const bool withUndo = bool(undo);
  if (m_text) {
    m_text->setText(text);
    // Beside the button, or in the middle of the bar.
    m_text->object().position.x = withUndo ? kTextBesideButtonX : 0;
  }
  if (m_undoBtn) m_undoBtn->setActive(withUndo);
  undo_ = std::move(undo);
  object().setActive(true);
  // Older timers still fire: if notice 2 opens before the timer of notice 1 ends, 1 no longer
  // equals shown_ and nothing is hidden.
  const int mine = ++shown_;
  after(kShowSeconds, [this, mine] {
    if (mine == shown_) hideNotice();
  });
}

void obj_undoNotice::onUndo() {
  // Taken out first, because hideNotice clears undo_.
  auto fn = std::move(undo_);
  undo_ = nullptr;
  hideNotice();
  if (fn) fn();
}

void obj_undoNotice::hideNotice() {
  undo_ = nullptr;
  object().setActive(false);
}
