/*
 * Wires the title screen's controls to named operations, and on start() loads the save data, posts
 * the device's UUID and reads the stored counters. The save data and network flags live in
 * util_SaveData and util_Net, so they outlast the scene and keep work from being repeated. Control
 * leaves through onStart(), which loads S_Main, either from the start control or from the timer
 * that follows a finished tutorial.
 */
#include "app/go_Start.h"

#include <iostream>

#include "common/util/util.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

void go_Start::awake() {
  op("onStart", [this] { onStart(); });
  op("onAppLing1", [this] { onAppLing1(); });
  op("onAppLing2", [this] { onAppLing2(); });
  op("onAppLing4", [this] { onAppLing4(); });
}

void go_Start::start() {
  Engine& e = engine();
  e.releaseUnusedAssets();

  // The flag outlives this component, so a later visit to the title screen skips the load. It goes
  // back to 0 when initData() fails, which lets the next visit try again.
  if (util_SaveData::g_isStart == 0) {
    util_SaveData::g_isStart = 1;
    if (!util_SaveData::initData()) {
      std::cerr << "lumitrove: the data folder " << e.dataDir().root()
                << " cannot be used: " << util_SaveData::lastError() << std::endl;
      if (m_obj_msgPanel) m_obj_msgPanel->openPanl("Data load failure");
      util_SaveData::g_isStart = 0;
    }
  }

  if (util_Net::g_isStart == 0) {
    if (util_Net::isInit() >= 1) util_Net::g_uuid = util_Net::getUUID();
    if (m_Indicator) m_Indicator->setActive(true);
    // The reply may arrive after the scene has gone, so the callback holds a handle and tests it
    // instead of capturing this.
    Handle<go_Start> self = handleAs<go_Start>();
    run(util_Net::PostUUData([self](int64_t status, int32_t code) {
      if (self) self->endPostUUData(status, code);
    }));
  }

  util_Net::g_netAccCnt = int32_t(e.prefs().getInt(util_Net::KEY_CautionShow, 0));

  util_SaveData::g_TtrEnd = int32_t(e.prefs().getInt(util_SaveData::KEY_KeyTtrEnd, 0));
  // obj_ttrPanel::onBtn6() stores 1 just before it loads this scene. Turning 1 into 2 here makes
  // the automatic move to S_Main happen once: later visits read 2 and wait for the user.
  if (util_SaveData::g_TtrEnd == 1) {
    e.prefs().setInt(util_SaveData::KEY_KeyTtrEnd, 2);
    (void)e.savePrefs();  // a failure is shown below
    util_SaveData::g_TtrEnd = 2;
    after(0.1f, [this] { onStart(); });
  }
  // A data folder that could not be made, or preferences that could not be written, say why
  // (the latest text wins in the panel, so this one shows over the load failure it causes).
  if (m_obj_msgPanel && !e.storageProblem().empty()) m_obj_msgPanel->openPanl(e.storageProblem());
}

// Success and failure end alike: both values are only logged, and the indicator goes off.
void go_Start::endPostUUData(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endPostUUData " + std::to_string(retStatus) + " " + std::to_string(retCode));
  if (m_Indicator) m_Indicator->setActive(false);
}

void go_Start::onStart() { engine().loadScene("S_Main"); }

void go_Start::onAppLing1() {
  util::showAppXLog("onAppLing1");
  util::OpenLink(Settings::active().sibling("Pebblefern"));
}
void go_Start::onAppLing2() {
  util::showAppXLog("onAppLing2");
  util::OpenLink(Settings::active().sibling("Mossquill"));
}
void go_Start::onAppLing4() {
  util::showAppXLog("onAppLing4");
  util::OpenLink(Settings::active().sibling("Ironwisp"));
}
