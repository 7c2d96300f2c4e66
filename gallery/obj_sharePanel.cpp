#include "gallery/obj_sharePanel.h"

#include <string>

#include "common/util/util.h"
#include "editor/util_ItemInfo.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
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
  using M = util_ItemInfo;
  auto fixed = [](float v) { return std::to_string(toFixed(v)); };
  FormFields f = {
      {"baseID", std::to_string(M::g_baseID)},
      {"basecolorType", std::to_string(M::g_basecolorType)},
      {"baseColor1_r", fixed(M::g_baseColor1.r)},
      {"baseColor1_g", fixed(M::g_baseColor1.g)},
      {"baseColor1_b", fixed(M::g_baseColor1.b)},
      {"baseColor2_r", fixed(M::g_baseColor2.r)},
      {"baseColor2_g", fixed(M::g_baseColor2.g)},
      {"baseColor2_b", fixed(M::g_baseColor2.b)},
      {"baseColor3_r", fixed(M::g_baseColor3.r)},
      {"baseColor3_g", fixed(M::g_baseColor3.g)},
      {"baseColor3_b", fixed(M::g_baseColor3.b)},
      {"jitemCnt", std::to_string(canvas.m_listJewel.size())},
  };
  for (size_t i = 0; i < canvas.m_listJewel.size(); ++i) {
    const structJewel& j = canvas.m_listJewel[i];
    const std::string n = std::to_string(i);
    f.insert(f.end(), {
                          {"jwitemID" + n, std::to_string(j.itemID)},
                          {"jwitemColortype" + n, std::to_string(j.itemColortype)},
                          {"jwscale" + n, fixed(j.scale)},
                          {"jwrotate" + n, fixed(j.rotate)},
                          {"jwposX" + n, fixed(j.pos.x)},
                          {"jwposY" + n, fixed(j.pos.y)},
                          {"jwitemColor1_r" + n, fixed(j.itemColor1.r)},
                          {"jwitemColor1_g" + n, fixed(j.itemColor1.g)},
                          {"jwitemColor1_b" + n, fixed(j.itemColor1.b)},
                          {"jwitemColor2_r" + n, fixed(j.itemColor2.r)},
                          {"jwitemColor2_g" + n, fixed(j.itemColor2.g)},
                          {"jwitemColor2_b" + n, fixed(j.itemColor2.b)},
                      });
  }
  return f;
}

Task obj_sharePanel::startUpdateData() {
  FormFields form;
  if (m_obj_tiaraPanel) {
    m_obj_tiaraPanel->ensureJewelViews();
    form = designForm(*m_obj_tiaraPanel);
  }
  return util_Net::signedRequest(SCRIPT, std::move(form), false,
                                 [this](int64_t s, int32_t c) { endUpdateData(s, c); });
}

void obj_sharePanel::endUpdateData(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endUpdateData " + std::to_string(retStatus) + " " + std::to_string(retCode));
  const bool ok = retStatus == util_Net::DATA_SVSTATUS_SUCCESS && retCode == util_Net::DATA_ERROR_SUCCESS;
  if (m_obj_msgPanel) m_obj_msgPanel->openPanl(ok ? "share success" : "Connection Failed");
  hidePanl();
  Preferences& prefs = engine().prefs();
  prefs.setInt(util_Net::KEY_UploadTime, util::GetUnixTimeNOW());
  if (Status st = prefs.flush(); !st) util::showAppXLog(st.error());
  if (m_Indicator) m_Indicator->setActive(false);
}
