/*
 * Poses the design in preview through a single object, m_tiaraPanelRect: setFrame() gives it place
 * and scale, applyRotation() turn and mirror, and the jewels inside are not touched.
 * onPREVIEWBtn() locks the canvas and shows the overlay stage, onswBack() swaps that for the
 * buttons, the onAction operations step the pose, and onBackPREVIEWBtn() unlocks the canvas and
 * resets everything. The pose is remembered in the members, and each step starts from those and
 * not from the object.
 */
#include "app/MainPreview.h"

#include "app/go_Main.h"
#include "common/util/util.h"
#include "storage/util_SaveData.h"

// The members are set even when the object is gone, so they stay the one source for the next step.
void MainPreview::setFrame(float x, float y, float s) {
  m_NowPosX = x;
  m_NowPosY = y;
  m_nowSacle = s;
  if (Object* rect = screen_.m_tiaraPanelRect.get()) {
    rect->position = {x, y, 0};
    rect->scale = {s, s, 1};
  }
}

void MainPreview::applyRotation() {
  // The mirror is a half turn about y, and the sign of the z turn flips with it: a turn of 30
  // gives {0, 0, 30} unmirrored and {0, 180, -30} mirrored.
  if (Object* rect = screen_.m_tiaraPanelRect.get()) rect->euler = {0, m_hantennVal2, m_rotate * m_hantennVal};
}

void MainPreview::onPREVIEWBtn() {
  util::showAppXLog("onPREVIEWBtn");
  go_Main& s = screen_;
  s.engine().releaseUnusedAssets();
  if (s.m_obj_selectPanel) s.m_obj_selectPanel->hidePanel();
  show(s.m_prevBtnPanel, false);
  if (s.m_obj_tiaraPanel) {
    s.m_obj_tiaraPanel->offWaku();
    s.m_obj_tiaraPanel->setEditLocked(true);  // preview turns the whole design, never a jewel
  }
  show(s.m_moveBtnPanel, false);
  show(s.m_swBack, true);
  show(s.m_swBack2, true);
  show(s.m_swBackWord1, true);
  if (util_SaveData::g_TtrEnd >= 1) show(s.m_swBack3, true);
  setFrame(0, PrevYPos, 0.72f);
  show(s.m_Indicatorcc, true);
}

// Enters as usual and then swaps the caption. onswBack() hides both captions, so it need not know
// which way preview was entered.
void MainPreview::onPREVIEWBtn2() {
  onPREVIEWBtn();
  show(screen_.m_swBackWord1, false);
  show(screen_.m_swBackWord2, true);
}

void MainPreview::onswBack() {
  util::showAppXLog("onswBack");
  go_Main& s = screen_;
  show(s.m_swBack, false);
  show(s.m_swBack2, false);
  show(s.m_swBack3, false);
  show(s.m_swBackWord1, false);
  show(s.m_swBackWord2, false);
  setSWPos();
  show(s.m_prevBtnPanel, true);
}

void MainPreview::setSWPos() { setFrame(0, PrevYPos, 0.6f); }

void MainPreview::onAction() { show(screen_.m_prevBtnPanel, false); }

void MainPreview::onEndSwAnmn() {
  show(screen_.m_prevBtnPanel, true);
  // The timer carries the counter's value from now. If preview is left within the 0.3 s the
  // counter moves from, say, 0 to 1, the values differ and the frame is left alone, even when
  // preview has been entered again.
  const int ticket = pendingEndSwAnmn2_;
  // The timer is the screen's: it never fires once the screen (and this part of it) is gone.
  screen_.after(0.3f, [this, ticket] {
    if (ticket == pendingEndSwAnmn2_) EndSwAnmn2();
  });
}

void MainPreview::EndSwAnmn2() { setSWPos(); }

void MainPreview::onBackPREVIEWBtn() {
  util::showAppXLog("onBackPREVIEWBtn");
  go_Main& s = screen_;
  if (s.m_obj_tiaraPanel) s.m_obj_tiaraPanel->setEditLocked(false);
  if (s.m_obj_selectPanel) s.m_obj_selectPanel->showPanel();
  show(s.m_prevBtnPanel, false);
  show(s.m_Indicatorcc, false);
  Preferences& prefs = s.engine().prefs();
  // n counts the earlier exits, so 4 means this is the fifth. The count stops at 8: the exit that
  // reads 7 writes 8, and later ones save nothing.
  const int64_t n = prefs.getInt(go_Main::KEY_PreViewCnt, 0);
  if (n == 4 && s.m_obj_reviewPanel) s.m_obj_reviewPanel->showKetteiPanel();
  if (n <= 7) {
    prefs.setInt(go_Main::KEY_PreViewCnt, n + 1);
    s.savePrefs();
  }
  // The same frame as the view has in buildMainScene() and as the members start with; the three
  // must be changed together.
  setFrame(0, 580, 0.6f);
  show(s.m_obj_albumImg, false);
  if (s.m_tiaraPanelRect) s.m_tiaraPanelRect->euler = {0, 0, 0};
  m_rotate = 0;
  m_hantennVal = 1;
  m_hantennVal2 = 0;
  // A pending return to the control-stage frame must not move the editor's framing.
  ++pendingEndSwAnmn2_;
}

void MainPreview::onActionRo0() {
  m_rotate = 0;
  applyRotation();
}

void MainPreview::onActionRo1() {
  m_rotate -= 5;
  // From -355 the next step reaches -360 and becomes 0, so the turn stays between -355 and 355 and
  // 72 presses make a full circle.
  if (m_rotate <= -360) m_rotate = 0;
  applyRotation();
}

void MainPreview::onActionRo2() {
  m_rotate += 5;
  if (m_rotate >= 360) m_rotate = 0;
  applyRotation();
}

void MainPreview::onActionHanntenn() {
  // An exact comparison is enough, since only 1 and -1 are ever assigned.
  if (m_hantennVal == 1.0f) {
    m_hantennVal = -1;
    m_hantennVal2 = 180;
  } else {
    m_hantennVal = 1;
    m_hantennVal2 = 0;
  }
  // Users expect the mirror to show at once, not only at the next turn.
  applyRotation();
}

void MainPreview::onActionZoom() {
  // The limit is tested before the step is added, so the scale can end up to one step of 0.03
  // beyond it. The same holds for zooming out.
  if (m_nowSacle < MAXScale) setFrame(m_NowPosX, m_NowPosY, m_nowSacle + 0.03f);
}

void MainPreview::onActionPann() {
  if (m_nowSacle > MINScale) setFrame(m_NowPosX, m_NowPosY, m_nowSacle - 0.03f);
}

void MainPreview::onActionUp() {
  // Steps of 5 from the preview's y of 200 meet 1400 and -600 exactly, and those from x 0 meet 500
  // either way, so the design stops on the limits.
  if (m_NowPosY < 1400) setFrame(m_NowPosX, m_NowPosY + 5, m_nowSacle);
}
void MainPreview::onActionDown() {
  if (m_NowPosY > -600) setFrame(m_NowPosX, m_NowPosY - 5, m_nowSacle);
}
void MainPreview::onActionLeft() {
  if (m_NowPosX > -PrevAddPos) setFrame(m_NowPosX - 5, m_NowPosY, m_nowSacle);
}
void MainPreview::onActionRight() {
  if (m_NowPosX < PrevAddPos) setFrame(m_NowPosX + 5, m_NowPosY, m_nowSacle);
}

void MainPreview::onHidePrevItem1() {
  show(screen_.m_hideItemBtn2, true);
  show(screen_.m_hidePanel, false);
}

void MainPreview::onHidePrevItem2() {
  show(screen_.m_hideItemBtn2, false);
  show(screen_.m_hidePanel, true);
}
