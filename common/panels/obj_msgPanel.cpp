/*
 * Puts a text on the panel and shows or hides it.
 */
#include "common/panels/obj_msgPanel.h"

#include "common/util/util.h"
#include "platform/Object.h"

void obj_msgPanel::awake() {
  // Arguments are joined with single spaces, so "a" and "b" show "a b"; none gives an empty text.
  opWithArgs("openPanl", [this](const OpArgs& a) {
    std::string text;
    for (size_t i = 0; i < a.size(); ++i) text += (i ? " " : "") + a[i];
    openPanl(text);
  });
  op("hidePanl", [this] { hidePanl(); });
}

void obj_msgPanel::openPanl(const std::string& msgText) {
  if (m_expText) m_expText->setText(msgText);
  object().setActive(true);
}

void obj_msgPanel::hidePanl() {
  util::showAppXLog("hidePanl");
  object().setActive(false);
}
