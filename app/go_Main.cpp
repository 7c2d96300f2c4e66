#include "app/go_Main.h"

#include <random>
#include <utility>

#include "common/util/util.h"
#include "editor/util_ItemInfo.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/core/Settings.h"
#include "storage/DesignRecord.h"
#include "storage/util_SaveData.h"

void go_Main::awake() {
  mixer = &engine().audio();
  imagePicker = &engine().albumPicker();
  appUrl = Settings::active().storeUrl;
  const std::pair<const char*, void (go_Main::*)()> ops[] = {
      {"onReset", &go_Main::onReset},
      {"onSoundOn", &go_Main::onSoundOn},
      {"onSoundOff", &go_Main::onSoundOff},
      {"onBackcolor", &go_Main::onBackcolor},
      {"onGame", &go_Main::onGame},
      {"onAppReview", &go_Main::onAppReview},
      {"onAppLing", &go_Main::onAppLing},
      {"onPREVIEWBtn", &go_Main::onPREVIEWBtn},
      {"onPREVIEWBtn2", &go_Main::onPREVIEWBtn2},
      {"onswBack", &go_Main::onswBack},
      {"setSWPos", &go_Main::setSWPos},
      {"onAction", &go_Main::onAction},
      {"onEndSwAnmn", &go_Main::onEndSwAnmn},
      {"EndSwAnmn2", &go_Main::EndSwAnmn2},
      {"onBackPREVIEWBtn", &go_Main::onBackPREVIEWBtn},
      {"onActionRo0", &go_Main::onActionRo0},
      {"onActionRo1", &go_Main::onActionRo1},
      {"onActionRo2", &go_Main::onActionRo2},
      {"onActionHanntenn", &go_Main::onActionHanntenn},
      {"onActionZoom", &go_Main::onActionZoom},
      {"onActionPann", &go_Main::onActionPann},
      {"onActionUp", &go_Main::onActionUp},
      {"onActionDown", &go_Main::onActionDown},
      {"onActionLeft", &go_Main::onActionLeft},
      {"onActionRight", &go_Main::onActionRight},
      {"onHidePrevItem1", &go_Main::onHidePrevItem1},
      {"onHidePrevItem2", &go_Main::onHidePrevItem2},
      {"onSave", &go_Main::onSave},
      {"hideSave", &go_Main::hideSave},
      {"doSave", &go_Main::doSave},
      {"onLoad", &go_Main::onLoad},
      {"onNetwork", &go_Main::onNetwork},
      {"onNetworkUpload", &go_Main::onNetworkUpload},
      {"onShare", &go_Main::onShare},
      {"onShare2", &go_Main::onShare2},
      {"OnPressShowPicker", &go_Main::OnPressShowPicker},
      {"EndCapture", &go_Main::EndCapture},
      {"onTest", &go_Main::onTest},
  };
  memberOps(this, ops);
  opWithArgs("OnimagePickerCompleted", [this](const OpArgs& a) { OnimagePickerCompleted(a.empty() ? "" : a[0]); });
  opWithArgs("LoadAlbumImage", [this](const OpArgs& a) { LoadAlbumImage(a.empty() ? "" : a[0]); });
}

void go_Main::start() {
  Preferences& prefs = engine().prefs();
  if (prefs.getInt(KEY_SoundON, 1) != 0) {
    show(m_soundONBtn, false);
    show(m_soundOffBtn, true);
    mixer->setFloat("MasterVolume", 0);
  } else {
    show(m_soundONBtn, true);
    show(m_soundOffBtn, false);
    mixer->setFloat("MasterVolume", -80);
  }
  if (m_obj_selectPanel) m_obj_selectPanel->showPanel();
  if (util_Net::g_netAccCnt == 0) show(m_cautionImg, true);
  if (util_SaveData::g_TtrEnd == 0 && m_obj_ttrPanel) m_obj_ttrPanel->showPanel();
  // After every start-up step, the other panels' starts included (they run after this one).
  after(0, [this] { askRestore(); });
  if (g_linkedDesign > 0) run(openLinkedDesign());
}

int64_t go_Main::g_linkedDesign = 0;

Task go_Main::openLinkedDesign() {
  // The first frame opens the restore question, if there is one. The tutorial's last step
  // leaves this screen, and the next editor screen brings the link up.
  co_await nextFrame();
  auto open = [](const auto& panel) { return panel && panel->object().activeSelf(); };
  while (open(m_obj_ttrPanel) || open(m_restorePanel)) co_await nextFrame();
  const int64_t infoNo = std::exchange(g_linkedDesign, 0);
  hostLinkFollowed();
  util::showAppXLog("openLinkedDesign " + std::to_string(infoNo));
  // A start tapped before the registration's answer ended that request with the title screen,
  // and without the server's version label the checks would refuse the link. While no
  // registration has finished, ask as the title screen does, and check on its answer.
  if (util_Net::g_isStart == 0) {
    bool answered = false;
    run(util_Net::PostUUData([&answered](int64_t, int32_t) { answered = true; }));
    co_await WaitUntil{[&answered] { return answered; }};
  }
  if (!serverUsable()) co_return;
  if (m_obj_networkPanel) m_obj_networkPanel->openLinked(infoNo);
}

bool go_Main::g_restoreAsked = false;

void go_Main::askRestore() {
  obj_autoSave* keep = m_obj_autoSave.get();
  if (!keep) return;
  // The tutorial's design is not kept; its end deletes the file.
  if (util_SaveData::g_TtrEnd == 0) return;
  auto kept = keep->stored();
  if (!g_restoreAsked && !kept && engine().dataDir().exists(obj_autoSave::FILENAME_AUTOSAVE)) {
    // A kept design that cannot be read is copied aside before the next write replaces it; if
    // it cannot be copied, it stays as it is and nothing is kept in this run.
    g_restoreAsked = true;
    auto copy = keep->keepUnreadable();
    SDL_Log("kept design: %s; %s", kept.error().c_str(),
            copy ? ("copied aside as " + copy.value()).c_str() : ("not copied: " + copy.error()).c_str());
    if (m_obj_msgPanel) m_obj_msgPanel->openPanl(obj_autoSave::kUnreadableText);
    if (copy) keep->arm();
    return;
  }
  if (g_restoreAsked || !kept || !m_restorePanel || obj_autoSave::textOf(kept.value()) == keep->currentText()) {
    g_restoreAsked = true;
    keep->arm();
    return;
  }
  g_restoreAsked = true;
  m_restorePanel->openPanl(
      "Restore your last design?",
      [this, record = kept.value()] {
        if (m_obj_tiaraPanel) {
          showPanel2(*m_obj_tiaraPanel, record);
          m_obj_tiaraPanel->updateCnt();
        }
        if (m_obj_autoSave) m_obj_autoSave->arm();
      },
      [this] {
        if (!m_obj_autoSave) return;
        m_obj_autoSave->forget();
        m_obj_autoSave->arm();
      });
}

void go_Main::onReset() {
  util::showAppXLog("onReset");
  // The design stays in the kept file, so the next editor start offers it back.
  if (m_obj_autoSave) m_obj_autoSave->disarm();
  g_restoreAsked = false;
  util_ItemInfo::resetData();
  engine().loadScene("S_Start");
}

void go_Main::onSoundOn() {
  util::showAppXLog("onSoundOn");
  engine().prefs().setInt(KEY_SoundON, 1);
  show(m_soundONBtn, false);
  show(m_soundOffBtn, true);
  mixer->setFloat("MasterVolume", 0);
}

void go_Main::onSoundOff() {
  util::showAppXLog("onSoundOff");
  engine().prefs().setInt(KEY_SoundON, 0);
  show(m_soundONBtn, true);
  show(m_soundOffBtn, false);
  mixer->setFloat("MasterVolume", -80);
}

void go_Main::onBackcolor() {
  util::showAppXLog("onBackcolor");
  if (m_obj_backColorPanel) m_obj_backColorPanel->openPanel();
  show(m_obj_albumImg, false);
}

void go_Main::onGame() {
  util::showAppXLog("onGame");
  if (m_obj_gamePanel) m_obj_gamePanel->openPanel();
}

void go_Main::onAppReview() {
  util::showAppXLog("onAppReview");
  util::OpenLink(Settings::active().reviewUrl);
}

void go_Main::onAppLing() {
  util::showAppXLog("onAppLing");
  static std::mt19937 rng{std::random_device{}()};
  const int r = std::uniform_int_distribution<int>(1, 999)(rng);
  util::OpenLink(Settings::active().sibling(r < 500 ? "Pebblefern" : "Glimmerock"));
}

// ---- preview mode ----

void go_Main::setFrame(float x, float y, float s) {
  m_NowPosX = x;
  m_NowPosY = y;
  m_nowSacle = s;
  if (m_tiaraPanelRect) {
    m_tiaraPanelRect->position = {x, y, 0};
    m_tiaraPanelRect->scale = {s, s, 1};
  }
}

void go_Main::applyRotation() {
  if (m_tiaraPanelRect) m_tiaraPanelRect->euler = {0, m_hantennVal2, m_rotate * m_hantennVal};
}

void go_Main::onPREVIEWBtn() {
  util::showAppXLog("onPREVIEWBtn");
  engine().releaseUnusedAssets();
  if (m_obj_selectPanel) m_obj_selectPanel->hidePanel();
  show(m_prevBtnPanel, false);
  if (m_obj_tiaraPanel) {
    m_obj_tiaraPanel->offWaku();
    m_obj_tiaraPanel->setEditLocked(true);  // preview turns the whole design, never a jewel
  }
  show(m_moveBtnPanel, false);
  show(m_swBack, true);
  show(m_swBack2, true);
  show(m_swBackWord1, true);
  if (util_SaveData::g_TtrEnd >= 1) show(m_swBack3, true);
  setFrame(0, PrevYPos, 0.72f);
  show(m_Indicatorcc, true);
}

void go_Main::onPREVIEWBtn2() {
  onPREVIEWBtn();
  show(m_swBackWord1, false);
  show(m_swBackWord2, true);
}

void go_Main::onswBack() {
  util::showAppXLog("onswBack");
  show(m_swBack, false);
  show(m_swBack2, false);
  show(m_swBack3, false);
  show(m_swBackWord1, false);
  show(m_swBackWord2, false);
  setSWPos();
  show(m_prevBtnPanel, true);
}

void go_Main::setSWPos() { setFrame(0, PrevYPos, 0.6f); }

void go_Main::onAction() { show(m_prevBtnPanel, false); }

void go_Main::onEndSwAnmn() {
  show(m_prevBtnPanel, true);
  const int ticket = pendingEndSwAnmn2_;
  after(0.3f, [this, ticket] {
    if (ticket == pendingEndSwAnmn2_) EndSwAnmn2();
  });
}

void go_Main::EndSwAnmn2() { setSWPos(); }

void go_Main::onBackPREVIEWBtn() {
  util::showAppXLog("onBackPREVIEWBtn");
  if (m_obj_tiaraPanel) m_obj_tiaraPanel->setEditLocked(false);
  if (m_obj_selectPanel) m_obj_selectPanel->showPanel();
  show(m_prevBtnPanel, false);
  show(m_Indicatorcc, false);
  Preferences& prefs = engine().prefs();
  const int64_t n = prefs.getInt(KEY_PreViewCnt, 0);
  if (n == 4 && m_obj_reviewPanel) m_obj_reviewPanel->showKetteiPanel();
  if (n <= 7) {
    prefs.setInt(KEY_PreViewCnt, n + 1);
    (void)prefs.flush();
  }
  setFrame(0, 580, 0.6f);
  show(m_obj_albumImg, false);
  if (m_tiaraPanelRect) m_tiaraPanelRect->euler = {0, 0, 0};
  m_rotate = 0;
  m_hantennVal = 1;
  m_hantennVal2 = 0;
  // A pending return to the control-stage frame must not move the editor's framing.
  ++pendingEndSwAnmn2_;
}

void go_Main::onActionRo0() {
  m_rotate = 0;
  applyRotation();
}

void go_Main::onActionRo1() {
  m_rotate -= 5;
  if (m_rotate <= -360) m_rotate = 0;
  applyRotation();
}

void go_Main::onActionRo2() {
  m_rotate += 5;
  if (m_rotate >= 360) m_rotate = 0;
  applyRotation();
}

void go_Main::onActionHanntenn() {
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

void go_Main::onActionZoom() {
  if (m_nowSacle < MAXScale) setFrame(m_NowPosX, m_NowPosY, m_nowSacle + 0.03f);
}

void go_Main::onActionPann() {
  if (m_nowSacle > MINScale) setFrame(m_NowPosX, m_NowPosY, m_nowSacle - 0.03f);
}

void go_Main::onActionUp() {
  if (m_NowPosY < 1400) setFrame(m_NowPosX, m_NowPosY + 5, m_nowSacle);
}
void go_Main::onActionDown() {
  if (m_NowPosY > -600) setFrame(m_NowPosX, m_NowPosY - 5, m_nowSacle);
}
void go_Main::onActionLeft() {
  if (m_NowPosX > -PrevAddPos) setFrame(m_NowPosX - 5, m_NowPosY, m_nowSacle);
}
void go_Main::onActionRight() {
  if (m_NowPosX < PrevAddPos) setFrame(m_NowPosX + 5, m_NowPosY, m_nowSacle);
}

void go_Main::onHidePrevItem1() {
  show(m_hideItemBtn2, true);
  show(m_hidePanel, false);
}

void go_Main::onHidePrevItem2() {
  show(m_hideItemBtn2, false);
  show(m_hidePanel, true);
}

// ---- saving and loading ----

void go_Main::onSave() {
  util::showAppXLog("onSave");
  if (util_SaveData::g_saveCnt < util_SaveData::nowMaxSaveCnt) show(m_saveKakuninPanel, true);
  else if (m_obj_msgPanel) m_obj_msgPanel->openPanl("item full");
}

void go_Main::hideSave() {
  util::showAppXLog("hideSave");
  show(m_saveKakuninPanel, false);
}

void go_Main::doSave() {
  util::showAppXLog("doSave");
  show(m_saveKakuninPanel, false);
  if (m_obj_tiaraPanel) doSaveData(*m_obj_tiaraPanel);
}

void go_Main::onLoad() {
  util::showAppXLog("onLoad");
  if (m_obj_selectDataPanel) m_obj_selectDataPanel->openPanl();
}

// ---- gallery and upload ----

bool go_Main::serverUsable() {
  if (util_Net::g_uuid.empty()) {
    if (m_obj_msgPanel) m_obj_msgPanel->openPanl("Server connection failure");
    return false;
  }
  if (util_Net::DATA_versionChk_server != util_Net::DATA_versionChk) {
    if (m_newVarAppPael) m_newVarAppPael->openPanl();
    return false;
  }
  return true;
}

void go_Main::onNetwork() {
  util::showAppXLog("onNetwork");
  if (!serverUsable()) return;
  if (m_obj_networkPanel) m_obj_networkPanel->openPanl();
  show(m_cautionImg, false);
  ++util_Net::g_netAccCnt;
  Preferences& prefs = engine().prefs();
  prefs.setInt(util_Net::KEY_CautionShow, util_Net::g_netAccCnt);
  if (Status st = prefs.flush(); !st) util::showAppXLog(st.error());
}

void go_Main::onNetworkUpload() {
  util::showAppXLog("onNetworkUpload");
  if (!serverUsable()) return;
  constexpr int64_t kInterval = 3598;
  const int64_t elapsed = int64_t(util::GetUnixTimeNOW()) - engine().prefs().getInt(util_Net::KEY_UploadTime, 0);
  if (elapsed >= kInterval) {
    if (m_obj_sharePanel) m_obj_sharePanel->openPanl();
    return;
  }
  // Above an hour when the saved time lies ahead of the clock; the text shows it modulo one hour.
  const int64_t remaining = kInterval - elapsed;
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const std::string text =
      "Please wait\nuntil the next upload\n" + two((remaining % 3600) / 60) + ":" + two(remaining % 60);
  if (m_uploadTimeKakuninPanel) m_uploadTimeKakuninPanel->openPanl(text);
}

// ---- capture, share and the album picture ----

namespace {
constexpr const char* kShareText1 = "#ヴォルミカ #イラスト #Lumitrove";
constexpr const char* kShareText2 = "#ルミトローブ #イラスト #Lumitrove";
constexpr const char* kPictureFile = "image.png";
constexpr const char* kAlbumFile = "albumImage";

// What the user reads when an album picture cannot be shown.
std::string albumMessage(const AlbumPicker::Problem& p) {
  if (p.noChooser) return "No file chooser found.\nDrop a picture\nonto the window.";
  switch (p.fault) {
    case PictureFault::TooLarge:
      return "This picture is\ntoo large to show";
    case PictureFault::Damaged:
      return "This picture is\ndamaged";
    default:
      return "Only PNG and JPEG\npictures can be shown";
  }
}
}  // namespace

void go_Main::onShare() {
  util::showAppXLog("onShare");
  show(m_prevBtnPanel, false);
  show(m_indecator, true);
  show(m_toumeiImg, false);
  if (m_obj_backColorPanel && m_obj_backColorPanel->m_istoumei && m_capcamera)
    m_capcamera->setCapture(onSelf(&go_Main::EndCapture), onSelf([](go_Main& m) { m.shareFailed(true); }));
  else run(shareScreenshot(kShareText1, true));
}

void go_Main::onShare2() {
  util::showAppXLog("onShare2");
  show(m_indecator, true);
  if (m_obj_backColorPanel && m_obj_backColorPanel->m_istoumei && m_capcamera)
    m_capcamera->setCapture(onSelf(&go_Main::EndCapture), onSelf([](go_Main& m) { m.shareFailed(false); }));
  else run(shareScreenshot(kShareText2, false));
}

void go_Main::EndCapture() {
  util::showAppXLog("EndCapture");
  const std::string path = engine().dataDir().path(kPictureFile);
  show(m_prevBtnPanel, true);
  show(m_toumeiImg, true);
  show(m_indecator, false);
  engine().shareSheet().share(kShareText1, appUrl, path);
  show(m_indecator, false);
}

void go_Main::onTest() {
  util::showAppXLog("onTest");
  show(m_prevBtnPanel, false);
  run(testScreenshot());
}

Status go_Main::takeScreenshot(const std::string& path) {
  if (Status st = engine().dataDir().remove(kPictureFile); !st) return st;
  // The indicator says "wait"; it is no part of the picture.
  const bool indicator = m_indecator && m_indecator->activeSelf();
  show(m_indecator, false);
  Status st = engine().screenshot(path);
  if (indicator) show(m_indecator, true);
  return st;
}

Task go_Main::shareScreenshot(std::string shareText, bool first) {
  const std::string path = engine().dataDir().path(kPictureFile);
  util::showAppXLog("_Share image.png");
  const Status st = takeScreenshot(path);
  const std::string url = appUrl;
  if (st) {
    const double deadline = engine().time() + kPictureWaitSeconds;
    co_await WaitUntil{
        [this, deadline] { return engine().dataDir().exists(kPictureFile) || engine().time() >= deadline; }};
  }
  if (!st || !engine().dataDir().exists(kPictureFile)) {
    shareFailed(first);
    co_return;
  }
  if (first) {
    show(m_prevBtnPanel, true);
    engine().shareSheet().share(shareText, url, path);
    show(m_toumeiImg, true);
    show(m_indecator, false);
  } else {
    engine().shareSheet().share(shareText, url, path);
    show(m_indecator, false);
  }
}

Task go_Main::testScreenshot() {
  const std::string path = engine().dataDir().path(kPictureFile);
  util::showAppXLog("_Share image.png");
  if (!takeScreenshot(path)) co_return;
  const double deadline = engine().time() + kPictureWaitSeconds;
  co_await WaitUntil{
      [this, deadline] { return engine().dataDir().exists(kPictureFile) || engine().time() >= deadline; }};
}

void go_Main::shareFailed(bool first) {
  util::showAppXLog("share failed");
  show(m_indecator, false);
  if (first) {
    show(m_prevBtnPanel, true);
    show(m_toumeiImg, true);
  }
  if (m_obj_msgPanel) m_obj_msgPanel->openPanl("Could not take the picture");
}

void go_Main::OnPressShowPicker() {
  util::showAppXLog("OnPressShowPicker");
  if (!imagePicker) return;
  Handle<go_Main> self = handleAs<go_Main>();
  imagePicker->setCompletion([self](const std::string& path) {
    if (self) self->OnimagePickerCompleted(path);
  });
  imagePicker->setFailure([self](const AlbumPicker::Problem& p) {
    if (self) self->albumFailed(p);
  });
  imagePicker->open("Select Image", kAlbumFile);
}

void go_Main::albumFailed(const AlbumPicker::Problem& p) {
  util::showAppXLog("album picture failed");
  SDL_Log("album picture: %s", p.detail.c_str());
  if (m_obj_msgPanel) m_obj_msgPanel->openPanl(albumMessage(p));
}

void go_Main::OnimagePickerCompleted(const std::string& path) {
  util::showAppXLog("OnimagePickerCompleted");
  LoadAlbumImage(path);
}

void go_Main::LoadAlbumImage(const std::string& path) { run(loadAlbum(path)); }

Task go_Main::loadAlbum(std::string path) {
  util::showAppXLog("LoadAlbumImage Start");
  co_await nextFrame();  // the file is read in the frame after the pick, as a file request would be
  PictureLoad load = engine().sprites().loadPicture(path);
  // A file that cannot be read or decoded leaves the album picture as it was, and says so.
  if (!load.sprite || load.sprite->naturalWidth() <= 0 || load.sprite->naturalHeight() <= 0) {
    util::showAppXLog("LoadAlbumImage failed");
    albumFailed({false, load.fault == PictureFault::None ? PictureFault::Damaged : load.fault, load.detail});
    co_return;
  }
  std::shared_ptr<Sprite> sprite = load.sprite;
  // A large picture is shrunk on load; its shape is judged by the size of the file.
  const int w = sprite->sourceWidth(), h = sprite->sourceHeight();
  if (m_img_albumImg) m_img_albumImg->setSprite(sprite);
  const float a = float(w) / 1440.0f;
  const float b = float(h) / 2560.0f;
  util::showAppXLog("rrrrrrrrrrrrrrrrrrrrrrr " + std::to_string(a) + " " + std::to_string(b));
  const Vec3 scale = (b <= a || w < 1440) ? Vec3{1, b / a, 1} : Vec3{a / b, 1, 1};
  if (m_albumImgRect) m_albumImgRect->scale = scale;
  show(m_obj_albumImg, true);
  util::showAppXLog("LoadAlbumImage end");
}
