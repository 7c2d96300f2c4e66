/*
 * Shows and hides the panel and opens one store link per operation, each with a fixed app name.
 */
#include "common/panels/obj_gamePanel.h"

#include "common/util/util.h"
#include "platform/Object.h"
#include "platform/core/Settings.h"

void obj_gamePanel::awake() {
  op("openPanel", [this] { openPanel(); });
  op("hidePanel", [this] { hidePanel(); });
  op("onAppLing", [this] { onAppLing(); });
  op("onAppLing2", [this] { onAppLing2(); });
  op("onAppLing3", [this] { onAppLing3(); });
  op("onAppLing4", [this] { onAppLing4(); });
}

void obj_gamePanel::openPanel() { object().setActive(true); }
void obj_gamePanel::hidePanel() { object().setActive(false); }
// The name passed to sibling picks the link, so it must stay in step with the caption that
// buildGamePanel gives the button for the same operation.
void obj_gamePanel::onAppLing() { util::OpenLink(Settings::active().sibling("Pebblefern")); }
void obj_gamePanel::onAppLing2() { util::OpenLink(Settings::active().sibling("Mossquill")); }
void obj_gamePanel::onAppLing3() { util::OpenLink(Settings::active().sibling("Glimmerock")); }
void obj_gamePanel::onAppLing4() { util::OpenLink(Settings::active().sibling("Sablemint")); }
