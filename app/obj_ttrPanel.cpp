/*
 * Drives the tutorial as a chain of step controls, one shown at a time. Each of the first five
 * handlers runs the real action, hides all the controls and shows the next one, so the visible
 * control is the only record of progress. The sixth stores the result for go_Start and leaves the
 * scene.
 */
#include "app/obj_ttrPanel.h"

#include "app/go_Main.h"
#include "common/util/util.h"
#include "editor/util_ItemInfo.h"
#include "platform/Engine.h"
#include "storage/util_SaveData.h"

void obj_ttrPanel::awake() {
  const std::pair<const char*, void (obj_ttrPanel::*)()> ops[] = {
      {"showPanel", &obj_ttrPanel::showPanel}, {"hidePanel", &obj_ttrPanel::hidePanel},
      {"hideBtn", &obj_ttrPanel::hideBtn},     {"onBtn1", &obj_ttrPanel::onBtn1},
      {"onBtn2", &obj_ttrPanel::onBtn2},       {"onBtn3", &obj_ttrPanel::onBtn3},
      {"onBtn4", &obj_ttrPanel::onBtn4},       {"onBtn5", &obj_ttrPanel::onBtn5},
      {"onBtn6", &obj_ttrPanel::onBtn6},
  };
  memberOps(this, ops);
}

void obj_ttrPanel::update(float) {
  // Focus is taken back on every update, since an action run by a step may have moved it and keys
  // would then reach the editor.
  if (!engine().hasKeyFocus(this)) engine().setKeyFocus(this);
}

void obj_ttrPanel::showPanel() {
  // Hiding all six first means that reopening starts again at step one, wherever it was left.
  hideBtn();
  show(m_ttrBtn1, true);
  object().setActive(true);
  engine().setKeyFocus(this);
}

void obj_ttrPanel::hidePanel() {
  object().setActive(false);
  hideBtn();
  // Focus is dropped only if still held here, so another holder keeps it.
  if (engine().hasKeyFocus(this)) engine().setKeyFocus(nullptr);
}

void obj_ttrPanel::hideBtn() {
  for (auto* b : {&m_ttrBtn1, &m_ttrBtn2, &m_ttrBtn3, &m_ttrBtn4, &m_ttrBtn5, &m_ttrBtn6}) show(*b, false);
}

void obj_ttrPanel::onBtn1() {
  util::showAppXLog("onBtn1");
  // A missing target skips the action but not the step, so the tutorial can still be finished.
  if (m_pref_selectItemPanel10001) m_pref_selectItemPanel10001->onBtnPush();
  hideBtn();
  show(m_ttrBtn2, true);
}

void obj_ttrPanel::onBtn2() {
  util::showAppXLog("onBtn2");
  if (m_obj_selectPanel) m_obj_selectPanel->onNextBtn();
  hideBtn();
  show(m_ttrBtn3, true);
}

void obj_ttrPanel::onBtn3() {
  util::showAppXLog("onBtn3");
  if (m_pref_selectItemPanel100000) m_pref_selectItemPanel100000->onBtnPush();
  hideBtn();
  show(m_ttrBtn4, true);
}

void obj_ttrPanel::onBtn4() {
  util::showAppXLog("onBtn4");
  if (m_go_Main) m_go_Main->preview().onPREVIEWBtn();
  hideBtn();
  show(m_ttrBtn5, true);
}

void obj_ttrPanel::onBtn5() {
  util::showAppXLog("onBtn5");
  if (m_go_Main) m_go_Main->preview().onswBack();
  hideBtn();
  show(m_ttrBtn6, true);
}

void obj_ttrPanel::onBtn6() {
  util::showAppXLog("onBtn6");
  Preferences& prefs = engine().prefs();
  // go_Start::start() reads this preference again, so it must be set before the scene loads. It
  // finds 1, stores 2 and goes on to S_Main after 0.1 s.
  prefs.setInt(util_SaveData::KEY_KeyTtrEnd, 1);
  (void)engine().savePrefs();  // a failure is logged, and the title screen shows it
  util_SaveData::g_TtrEnd = 1;
  if (m_go_Main && m_go_Main->m_obj_autoSave) m_go_Main->m_obj_autoSave->forget();
  util_ItemInfo::resetData();
  engine().loadScene("S_Start");
}
