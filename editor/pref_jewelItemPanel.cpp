#include "editor/pref_jewelItemPanel.h"

#include <cmath>
#include <string>

#include "common/util/util.h"
#include "editor/obj_tiaraPanel.h"

void pref_jewelItemPanel::awake() {
  myTransform = object().handle();
  op("onButtonPush", [this] { onButtonPush(); });
}

void pref_jewelItemPanel::showObj(obj_tiaraPanel* in_obj_tiaraPanel, const structJewel& in_structJewel,
                                  int32_t setIndex) {
  m_obj_tiaraPanel = in_obj_tiaraPanel ? in_obj_tiaraPanel->handleAs<obj_tiaraPanel>() : Handle<obj_tiaraPanel>();
  m_structJewel = in_structJewel;
  m_setIndex = setIndex;
  object().name = "jewel_slot" + std::to_string(setIndex);
  m_nowSacle = in_structJewel.scale;
  m_rotate = in_structJewel.rotate;
  object().scale = {m_nowSacle, m_nowSacle, 1};
  if (m_itemImg) {
    m_itemImg->setSprite("tiara/jewel/" + std::to_string(in_structJewel.itemID));
    m_itemImg->tint = in_structJewel.itemColor1;
  }
  applyRotation();
  object().position = {in_structJewel.pos.x, in_structJewel.pos.y, 0};
}

void pref_jewelItemPanel::applyRotation() {
  // The angle is kept relative to the jewel layer. Outside preview the tiara is never turned, so
  // this is also the orientation on the screen; in preview the jewels turn and mirror with the
  // whole design, and come back as the model says when it ends.
  object().euler.z = m_rotate;
}

void pref_jewelItemPanel::onButtonPush() {
  util::showAppXLog("onButtonPush");
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->setSelect(this);
}

void pref_jewelItemPanel::doDel() {
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->onDellItem(m_setIndex, this);
}

void pref_jewelItemPanel::setWaku(bool setFlg) {
  if (m_waku) m_waku->setActive(setFlg);
}

void pref_jewelItemPanel::onzoomBtn() {
  if (m_nowSacle < MAXScale) {
    m_nowSacle += 0.02f;
    object().scale = {m_nowSacle, m_nowSacle, 1};
  }
  report();
}

void pref_jewelItemPanel::onpannBtn() {
  if (m_nowSacle > MINScale) {
    m_nowSacle -= 0.02f;
    object().scale = {m_nowSacle, m_nowSacle, 1};
  }
  report();
}

void pref_jewelItemPanel::nudge(float dx, float dy) {
  const float x = object().position.x + dx, y = object().position.y + dy;
  // The box is deliberately not symmetric in y: the top edge is 1332, not PosMaxY.
  if (-PosMaxX < x && x < PosMaxX && -PosMaxY < y && y < 1332.0f) object().position = {x, y, 0};
  report();
}

void pref_jewelItemPanel::onupBtn() { nudge(0, 5); }
void pref_jewelItemPanel::ondownBtn() { nudge(0, -5); }
void pref_jewelItemPanel::onLeftBtn() { nudge(-5, 0); }
void pref_jewelItemPanel::onRightBtn() { nudge(5, 0); }

void pref_jewelItemPanel::onLRoBtn() {
  float r = m_rotate - 5;
  if (r <= -360) r = 0;
  m_rotate = r;
  applyRotation();
  report();
}

void pref_jewelItemPanel::onRRoBtn() {
  float r = m_rotate + 5;
  if (r >= 360) r = 0;
  m_rotate = r;
  applyRotation();
  report();
}

void pref_jewelItemPanel::doColor(Color in_Color) {
  if (m_itemImg) m_itemImg->tint = in_Color;
  report();
}

void pref_jewelItemPanel::applyRecord(const structJewel& rec) {
  if (!m_obj_tiaraPanel) return;
  showObj(m_obj_tiaraPanel.get(), rec, m_setIndex);
  report();
}

void pref_jewelItemPanel::beginDrag(const PointerEvent& e) {
  prevPos = e.world;
  prevPos3 = object().position;
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->dragBegan(*this);
}

void pref_jewelItemPanel::drag(const PointerEvent& e) {
  // No offset is kept between finger and jewel: the centre jumps under the finger.
  object().setWorldPosition(e.world, 0);
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->dragMoved(*this);
}

void pref_jewelItemPanel::endDrag(const PointerEvent& e) {
  util::showAppXLog("OnEndDrag x:" + std::to_string(object().position.x) + " y:" + std::to_string(object().position.y));
  object().setWorldPosition(e.world, prevPos3.z);
  // The canvas is held by handle: deleting rebuilds every view, this one included.
  Handle<obj_tiaraPanel> canvas = m_obj_tiaraPanel;
  if (canvas) canvas->dragMoved(*this);  // the drop snaps as the last move did
  if (object().position.y < obj_tiaraPanel::kDeleteBelowY) {
    doDel();
    if (canvas) canvas->dragEnded(true);
    return;
  }
  report();
  if (canvas) canvas->dragEnded(false);
}

void pref_jewelItemPanel::report() {
  if (!m_obj_tiaraPanel) return;
  const Color tint = m_itemImg ? m_itemImg->tint : Color{};
  m_obj_tiaraPanel->jewelInfoChg(m_setIndex, m_rotate, m_nowSacle, {object().position.x, object().position.y}, tint,
                                 m_structJewel.itemAddID);
}
