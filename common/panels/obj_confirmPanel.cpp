/*
 * Keeps one question's two callbacks until an answer uses one and drops both.
 */
#include "common/panels/obj_confirmPanel.h"

#include "platform/Object.h"

void obj_confirmPanel::awake() {
  op("onYes", [this] { onYes(); });
  op("onNo", [this] { onNo(); });
}

void obj_confirmPanel::openPanl(const std::string& question, std::function<void()> onYes, std::function<void()> onNo) {
  if (m_expText) m_expText->setText(question);
  yes_ = std::move(onYes);
  no_ = std::move(onNo);
  object().setActive(true);
}

void obj_confirmPanel::onYes() { answer(true); }
void obj_confirmPanel::onNo() { answer(false); }

void obj_confirmPanel::answer(bool yes) {
  // Moved out and cleared before the call, so the callback can open this panel again without
  // losing the new callbacks.
  auto fn = std::move(yes ? yes_ : no_);
  yes_ = no_ = nullptr;
  object().setActive(false);
  if (fn) fn();
}
