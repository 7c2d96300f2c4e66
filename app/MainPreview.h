#pragma once
// Preview mode of the editor screen: the design on its own, turned, mirrored, zoomed and moved
// as a whole (the canvas is locked, so no jewel changes), first under the overlay stage
// (swBack) and its caption, then with the preview's buttons. Owned by go_Main, whose operations
// of the same names call it; it shows and hides the screen's objects through go_Main's handles
// and keeps the framing (where the design stands, its scale, turn and mirror) itself.
class go_Main;

class MainPreview {
 public:
  explicit MainPreview(go_Main& screen) : screen_(screen) {}

  static constexpr float MAXScale = 1.2f;
  static constexpr float MINScale = 0.24f;
  static constexpr float PrevYPos = 200;
  static constexpr float PrevAddPos = 500;

  // Enters preview under the overlay stage; onPREVIEWBtn2 with the tutorial's caption.
  void onPREVIEWBtn();
  void onPREVIEWBtn2();
  // Leaves the overlay stage for the preview's buttons.
  void onswBack();
  void setSWPos();
  void onAction();
  // The end of a stage animation: the buttons come back, and 0.3 s later the framing returns to
  // the control stage's, unless preview was left meanwhile.
  void onEndSwAnmn();
  void EndSwAnmn2();
  // Back to the editor: unlocked, framed as before, counted (the fifth exit asks for a review).
  void onBackPREVIEWBtn();
  void onActionRo0();
  void onActionRo1();
  void onActionRo2();
  void onActionHanntenn();
  void onActionZoom();
  void onActionPann();
  void onActionUp();
  void onActionDown();
  void onActionLeft();
  void onActionRight();
  void onHidePrevItem1();
  void onHidePrevItem2();

  // The framing: the turn in degrees, the scale, the mirror (1 or -1, and its y turn of 0 or
  // 180), the design's place.
  float m_rotate = 0;
  float m_nowSacle = 0.6f;
  float m_hantennVal = 1.0f;
  float m_hantennVal2 = 0;
  float m_NowPosX = 0;
  float m_NowPosY = 580.0f;

 private:
  go_Main& screen_;
  int pendingEndSwAnmn2_ = 0;  // bumps on leaving preview, so a late EndSwAnmn2 is dropped
  void applyRotation();
  void setFrame(float x, float y, float s);
};
