#pragma once
// The editor screen's controller: its start-up, the sound switch, the reset to the title
// screen, the links, saving and loading, the gallery and the upload, and every operation the
// screen's buttons and the scripts call by name. Preview mode (MainPreview) and the share flow
// with the album picture (MainShare) are parts it owns; their operations here hand on to them.
// It holds a handle to every object of the screen, which the parts show and hide.
#include <memory>
#include <string>

#include "app/MainPreview.h"
#include "app/MainRoom.h"
#include "app/MainShare.h"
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

  go_Main();
  ~go_Main() override;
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

  // Saving and loading, the gallery, the upload.
  void onSave();
  void hideSave();
  void doSave();
  void onLoad();
  void onNetwork();
  void onNetworkUpload();

  Audio* mixer = nullptr;
  Handle<obj_selectPanel> m_obj_selectPanel;
  AlbumPicker* imagePicker = nullptr;
  Handle<Object> m_prevBtnPanel;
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

  // Preview mode and the share flow: their operations are this screen's by name (buttons and
  // scripts reach them here); code calls them on the parts.
  MainPreview& preview() { return *m_preview; }
  MainShare& share() { return *m_share; }
  MainRoom& room() { return *m_room; }
  // The gallery, the upload and a new room need a device id and a server of this app's
  // version; otherwise this says why and returns false.
  bool serverUsable();
  // Writes the preferences; a failure is logged and the message panel says it
  // (Engine::savePrefs, Engine::storageProblem).
  void savePrefs();

 private:
  Task openLinkedDesign();
  std::unique_ptr<MainPreview> m_preview;
  std::unique_ptr<MainShare> m_share;
  std::unique_ptr<MainRoom> m_room;
};
