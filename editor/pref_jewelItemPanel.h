#pragma once
// One placed jewel on a canvas: its picture, tinted, scaled, turned and positioned on the
// canvas's jewel layer, with a selection frame. After every change it reports its whole state
// to its canvas (jewelInfoChg), which writes it into the model and the canvas's list.
#include <cstdint>

#include "editor/structJewel.h"
#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Pointer.h"

// The back-call is the contract: a jewel view reports every change of its own to the canvas that
// made it (jewelInfoChg, onDellItem), and the canvas owns and drives its views; each side knows
// the other only by this forward declaration in its header.
class obj_tiaraPanel;

class pref_jewelItemPanel : public Component, public PointerTarget {
 public:
  static constexpr float PosMaxX = 800;
  static constexpr float PosMaxY = 1110;
  static constexpr float MAXScale = 6.0f;
  static constexpr float MINScale = 0.15f;

  const char* typeName() const override { return "pref_jewelItemPanel"; }
  void awake() override;

  void showObj(obj_tiaraPanel* in_obj_tiaraPanel, const structJewel& in_structJewel, int32_t setIndex);
  void onButtonPush();
  void doDel();
  void setWaku(bool setFlg);
  void onzoomBtn();
  void onpannBtn();
  void onupBtn();
  void ondownBtn();
  void onLeftBtn();
  void onRightBtn();
  void onLRoBtn();
  void onRRoBtn();
  void doColor(Color in_Color);
  // Takes a whole record's place, scale, angle and tint (keeping its slot) and reports it: how
  // a twin follows its jewel.
  void applyRecord(const structJewel& rec);

  void beginDrag(const PointerEvent& e) override;
  void drag(const PointerEvent& e) override;
  void endDrag(const PointerEvent& e) override;

  Handle<Object> myTransform;
  Vec2 prevPos;
  Vec3 prevPos3;
  Handle<Image> m_itemImg;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  structJewel m_structJewel;
  int32_t m_setIndex = 0;
  float m_nowSacle = 1.0f;
  float m_rotate = 0;
  Handle<Object> m_own;
  Handle<Object> m_waku;

 private:
  void report();
  void nudge(float dx, float dy);
  void applyRotation();
};
