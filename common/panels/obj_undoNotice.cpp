#include "common/panels/obj_undoNotice.h"

#include "platform/Object.h"

void obj_undoNotice::awake() {
  op("onUndo", [this] { onUndo(); });
  op("hideNotice", [this] { hideNotice(); });
}

void obj_undoNotice::openNotice(const std::string& text, std::function<void()> undo) {
  if (m_text) m_text->setText(text);
  undo_ = std::move(undo);
  object().setActive(true);
  const int mine = ++shown_;
  after(kShowSeconds, [this, mine] {
    if (mine == shown_) hideNotice();
  });
}

void obj_undoNotice::onUndo() {
  auto fn = std::move(undo_);
  undo_ = nullptr;
  hideNotice();
  if (fn) fn();
}

void obj_undoNotice::hideNotice() {
  undo_ = nullptr;
  object().setActive(false);
}
