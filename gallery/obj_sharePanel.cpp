/*
 * Runs one upload from the question to its outcome. onShare() raises the indicator and, after a
 * delay, shareSub() starts the signed request as a task of this panel. The reply ends in
 * endUpdateData(), which tells the user, closes the panel and records the time of the attempt.
 */
#include "gallery/obj_sharePanel.h"

#include <string>

#include "common/util/util.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "storage/DesignForms.h"
#include "storage/DesignRecord.h"

void obj_sharePanel::awake() {
  op("openPanl", [this] { openPanl(); });
  op("hidePanl", [this] { hidePanl(); });
  op("onShare", [this] { onShare(); });
  op("shareSub", [this] { shareSub(); });
}

void obj_sharePanel::openPanl() {
  util::showAppXLog("openPanl");
  object().setActive(true);
}

void obj_sharePanel::hidePanl() {
  util::showAppXLog("hidePanl");
  object().setActive(false);
}

void obj_sharePanel::onShare() {
  util::showAppXLog("onShare");
  if (m_Indicator) m_Indicator->setActive(true);
  after(2.0f, [this] { shareSub(); });
}

void obj_sharePanel::shareSub() { run(startUpdateData()); }

FormFields obj_sharePanel::designForm(const obj_tiaraPanel& canvas) {
  saveItemInfo record;
  fillRecord(record, canvas);
  return DesignForms::uploadFields(record);
}

Task obj_sharePanel::startUpdateData() {
  // The form is filled when the task is started, after the delay, so it holds the design as it is
  // then and not as it was at the press.
  FormFields form;
  if (m_obj_tiaraPanel) form = designForm(*m_obj_tiaraPanel);
  return util_Net::signedRequest(SCRIPT, std::move(form), false, [this](int64_t s, int32_t c) { endUpdateData(s, c); });
}

void obj_sharePanel::endUpdateData(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endUpdateData " + std::to_string(retStatus) + " " + std::to_string(retCode));
  // Both must hold: a reply that passes the checks but carries another server status still counts
  // as failed.
  const bool ok = retStatus == util_Net::DATA_SVSTATUS_SUCCESS && retCode == util_Net::DATA_ERROR_SUCCESS;
  if (m_obj_msgPanel) m_obj_msgPanel->openPanl(ok ? "share success" : "Connection Failed");
  hidePanl();
  Preferences& prefs = engine().prefs();
  prefs.setInt(util_Net::KEY_UploadTime, util::GetUnixTimeNOW());
  // A failed write is only logged, so the indicator below still comes down.
  if (Status st = prefs.flush(); !st) util::showAppXLog(st.error());
  // The indicator has its own active state; left on, it would show again the next time the panel
  // opens.
  if (m_Indicator) m_Indicator->setActive(false);
}
