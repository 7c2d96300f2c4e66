/*
 * Shows and hides the new-version notice and opens its two links, through operations registered in
 * awake.
 */
#include "common/panels/newVarAppPael.h"

#include "common/util/util.h"
#include "platform/Object.h"
#include "platform/core/Settings.h"

void newVarAppPael::awake() {
  op("openPanl", [this] { openPanl(); });
  op("hidePanl", [this] { hidePanl(); });
  op("goShop", [this] { goShop(); });
  op("goNews", [this] { goNews(); });
}

void newVarAppPael::openPanl() { object().setActive(true); }
void newVarAppPael::hidePanl() { object().setActive(false); }

void newVarAppPael::goShop() {
  hidePanl();
  // The address is read from the active settings at each tap, not kept here.
  util::OpenLink(Settings::active().storeUrl);
}

void newVarAppPael::goNews() {
  hidePanl();
  util::OpenLink(Settings::active().newsUrl);
}
