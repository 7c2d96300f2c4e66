#pragma once
// The editor screen's controller: its start-up, the sound switch, the reset to the title
// screen, the links, preview mode, and the operations the screen's buttons are bound to.
// It holds a handle to every panel of the screen.
#include <functional>
#include <string>

#include "app/obj_ttrPanel.h"
#include "common/panels/newVarAppPael.h"
#include "common/panels/obj_confirmPanel.h"
#include "common/panels/obj_gamePanel.h"
#include "common/panels/obj_msgPanel.h"
#include "common/panels/obj_reviewPanel.h"
#include "editor/obj_backColorPanel.h"
#include "editor/obj_selectPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "gallery/obj_networkPanel.h"
#include "gallery/obj_sharePanel.h"
#include "platform/AlbumPicker.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "share/capcamera.h"
#include "storage/obj_autoSave.h"
#include "storage/obj_selectDataPanel.h"

class go_Main : public Component {
 public:
  static constexpr const char* KEY_SoundON = "strKey_SoundON";
  static constexpr const char* KEY_PreViewCnt = "strKey_PreViewCnt";
  static constexpr float MAXScale = 1.2f;
  static constexpr float MINScale = 0.24f;
  static constexpr float PrevYPos = 200;
  static constexpr float PrevAddPos = 500;

  const char* typeName() const override { return "go_Main"; }
  void awake() override;
  void start() override;

  // Sound, reset, links and panels.
  void onReset();
  void onSoundOn();
  void onSoundOff();
  void onBackcolor();
  void onGame();
  void onAppReview();
  void onAppLing();

  // Saving and loading, the gallery, the upload, sharing and the album picture.
  void onSave();
  void hideSave();
  void doSave();
  void onLoad();
  void onNetwork();
  void onNetworkUpload();
  void onShare();
  void onShare2();
  void EndCapture();
  void onTest();
  void OnPressShowPicker();
  void OnimagePickerCompleted(const std::string& path);
  void LoadAlbumImage(const std::string& path);
  // A picture that cannot be shown, or no way to pick one: the message panel says which.
  void albumFailed(const AlbumPicker::Problem& p);

  // Preview mode.
  void onPREVIEWBtn();
  void onPREVIEWBtn2();
  void onswBack();
  void setSWPos();
  void onAction();
  void onEndSwAnmn();
  void EndSwAnmn2();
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

  Audio* mixer = nullptr;
  Handle<obj_selectPanel> m_obj_selectPanel;
  AlbumPicker* imagePicker = nullptr;
  Handle<Object> m_prevBtnPanel;
  float m_rotate = 0;
  float m_nowSacle = 0.6f;
  float m_hantennVal = 1.0f;
  float m_hantennVal2 = 0;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<Object> m_tiaraPanelRect;
  Handle<Object> m_moveBtnPanel;
  Handle<obj_backColorPanel> m_obj_backColorPanel;
  Handle<Object> m_indecator;
  Handle<Object> m_Indicatorcc;
  Handle<obj_gamePanel> m_obj_gamePanel;
  Handle<Object> m_toumeiImg;
  Handle<capcamera> m_capcamera;
  Handle<obj_reviewPanel> m_obj_reviewPanel;
  Handle<Object> m_soundONBtn;
  Handle<Object> m_soundOffBtn;
  Handle<Object> m_swBack, m_swBack2, m_swBack3;
  Handle<Object> m_swBackWord1, m_swBackWord2;
  Handle<Object> m_saveKakuninPanel;
  Handle<obj_selectDataPanel> m_obj_selectDataPanel;
  Handle<obj_msgPanel> m_obj_msgPanel;
  Handle<newVarAppPael> m_newVarAppPael;
  Handle<Object> m_cautionImg;
  Handle<obj_msgPanel> m_uploadTimeKakuninPanel;
  Handle<obj_networkPanel> m_obj_networkPanel;
  Handle<obj_sharePanel> m_obj_sharePanel;
  Handle<obj_ttrPanel> m_obj_ttrPanel;
  Handle<Object> m_obj_albumImg;
  Handle<Image> m_img_albumImg;
  Handle<Object> m_albumImgRect;
  Handle<Object> m_hideItemBtn2;
  Handle<Object> m_hidePanel;
  float m_NowPosX = 0;
  float m_NowPosY = 580.0f;
  std::string appUrl;
  // The design kept for a crash or a quit, and the question that offers it back.
  Handle<obj_autoSave> m_obj_autoSave;
  Handle<obj_confirmPanel> m_restorePanel;
  // Once per process and again after the reset, after the start-up steps and outside the
  // tutorial: offers the kept design back; yes loads it as a slot load does, without preview;
  // no deletes it. A kept file that cannot be read is copied aside and the message panel says so.
  void askRestore();
  // Whether this process has offered the kept design already (tests start a new "process").
  static bool g_restoreAsked;
  // The posted design of a followed link (the browser page's "d=", the desktop's
  // --open-design), 0 when none. It waits until this screen is up with no tutorial or question
  // open; then the gallery button's checks run, and the gallery offers that design for
  // download. It is handled once, whatever the outcome.
  static int64_t g_linkedDesign;

 private:
  // The gallery and the upload need a device id and a server of this app's version; otherwise
  // this says why and returns false.
  bool serverUsable();
  void applyRotation();
  void setFrame(float x, float y, float s);
  // Sharing: the screenshot share task (first = from onShare), onTest's task, the album load.
  Task shareScreenshot(std::string shareText, bool first);
  Task testScreenshot();
  Task loadAlbum(std::string path);
  Task openLinkedDesign();
  // Deletes the old picture file, then writes a screenshot without the activity indicator.
  Status takeScreenshot(const std::string& path);
  void shareFailed(bool first);
  // A callback for a component that keeps it (the capture camera): it reaches this controller
  // through a handle, so it does nothing once the controller is gone.
  template <class F>
  std::function<void()> onSelf(F f) {
    return [self = handleAs<go_Main>(), f] {
      if (go_Main* m = self.get()) std::invoke(f, *m);
    };
  }
  // How long a share waits for the screenshot file before it gives up and says so.
  static constexpr float kPictureWaitSeconds = 5;
  int pendingEndSwAnmn2_ = 0;  // bumps on leaving preview, so a late EndSwAnmn2 is dropped
};
