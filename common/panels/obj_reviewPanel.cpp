/*
 * Shows the review question and closes it on either answer, with only onOK going on to a link.
 */
#include "common/panels/obj_reviewPanel.h"

#include "common/util/util.h"
#include "platform/Object.h"
#include "platform/core/Settings.h"

void obj_reviewPanel::awake() {
  op("showKetteiPanel", [this] { showKetteiPanel(); });
  op("onCancel", [this] { onCancel(); });
  op("onOK", [this] { onOK(); });
}

void obj_reviewPanel::showKetteiPanel() { object().setActive(true); }

void obj_reviewPanel::onCancel() {
  util::showAppXLog("onCancel");
  object().setActive(false);
}

void obj_reviewPanel::onOK() {
  util::showAppXLog("onOK");
  object().setActive(false);
  // The address comes from the active settings at the moment of the tap.
  util::OpenLink(Settings::active().reviewUrl);
}
