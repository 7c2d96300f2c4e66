#include "editor/obj_backColorPanel.h"

#include "platform/Object.h"

void obj_backColorPanel::awake() {
  op("openPanel", [this] { openPanel(); });
  op("hidePanel", [this] { hidePanel(); });
}

void obj_backColorPanel::openPanel() { object().setActive(true); }
void obj_backColorPanel::hidePanel() { object().setActive(false); }
