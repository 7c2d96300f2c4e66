#include "app/obj_ttrPanel.h"

#include "platform/Object.h"

void obj_ttrPanel::awake() {
  op("showPanel", [this] { showPanel(); });
  op("hidePanel", [this] { hidePanel(); });
}

void obj_ttrPanel::showPanel() { object().setActive(true); }
void obj_ttrPanel::hidePanel() { object().setActive(false); }
