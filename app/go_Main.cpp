/*
 * Runs the editor screen. awake() registers the operations under the names that buttons and
 * scripts use, those of the preview, share and room parts included; start() then applies the saved
 * sound setting, opens the first panels and queues what has to wait. The restore question comes
 * after the start-up steps, and a followed design link waits until the tutorial and that question
 * are closed. Keeping the design begins only when askRestore() or one of its two answers arms
 * m_obj_autoSave. The gallery, the upload and a followed link all pass serverUsable() first.
 */
#include "app/go_Main.h"

#include <random>
#include <utility>

#include "app/App.h"
#include "common/util/util.h"
#include "editor/util_ItemInfo.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/core/Settings.h"
#include "storage/DesignRecord.h"
#include "storage/util_SaveData.h"

// The parts are declared last in the class, so the handles they reach through this reference are
// constructed before them and destroyed after them.
go_Main::go_Main()
    : m_preview(std::make_unique<MainPreview>(*this)),
      m_share(std::make_unique<MainShare>(*this)),
      m_room(std::make_unique<MainRoom>(*this)) {}

go_Main::~go_Main() = default;

void go_Main::savePrefs() {
  if (!engine().savePrefs() && m_obj_msgPanel) m_obj_msgPanel->openPanl(engine().storageProblem());
}

void go_Main::awake() {
  // start() and the sound handlers use `mixer` without a null check, so it has to be set here.
  mixer = &engine().audio();
  imagePicker = &engine().albumPicker();
  appUrl = Settings::active().storeUrl;
  // The strings are the interface: a button or script finds a method by this text, so renaming one
  // means changing its callers too.
  const std::pair<const char*, void (go_Main::*)()> ops[] = {
      {"onReset", &go_Main::onReset},
      {"onSoundOn", &go_Main::onSoundOn},
      {"onSoundOff", &go_Main::onSoundOff},
      {"onBackcolor", &go_Main::onBackcolor},
      {"onGame", &go_Main::onGame},
      {"onAppReview", &go_Main::onAppReview},
      {"onAppLing", &go_Main::onAppLing},
      {"onSave", &go_Main::onSave},
      {"hideSave", &go_Main::hideSave},
      {"doSave", &go_Main::doSave},
      {"onLoad", &go_Main::onLoad},
      {"onNetwork", &go_Main::onNetwork},
      {"onNetworkUpload", &go_Main::onNetworkUpload},
  };
  memberOps(this, ops);
  const std::pair<const char*, void (MainPreview::*)()> previewOps[] = {
      {"onPREVIEWBtn", &MainPreview::onPREVIEWBtn},
      {"onPREVIEWBtn2", &MainPreview::onPREVIEWBtn2},
      {"onswBack", &MainPreview::onswBack},
      {"setSWPos", &MainPreview::setSWPos},
      {"onAction", &MainPreview::onAction},
      {"onEndSwAnmn", &MainPreview::onEndSwAnmn},
      {"EndSwAnmn2", &MainPreview::EndSwAnmn2},
      {"onBackPREVIEWBtn", &MainPreview::onBackPREVIEWBtn},
      {"onActionRo0", &MainPreview::onActionRo0},
      {"onActionRo1", &MainPreview::onActionRo1},
      {"onActionRo2", &MainPreview::onActionRo2},
      {"onActionHanntenn", &MainPreview::onActionHanntenn},
      {"onActionZoom", &MainPreview::onActionZoom},
      {"onActionPann", &MainPreview::onActionPann},
      {"onActionUp", &MainPreview::onActionUp},
      {"onActionDown", &MainPreview::onActionDown},
      {"onActionLeft", &MainPreview::onActionLeft},
      {"onActionRight", &MainPreview::onActionRight},
      {"onHidePrevItem1", &MainPreview::onHidePrevItem1},
      {"onHidePrevItem2", &MainPreview::onHidePrevItem2},
  };
  memberOps(m_preview.get(), previewOps);
  const std::pair<const char*, void (MainShare::*)()> shareOps[] = {
      {"onShare", &MainShare::onShare},
      {"onShare2", &MainShare::onShare2},
      {"OnPressShowPicker", &MainShare::OnPressShowPicker},
      {"EndCapture", &MainShare::EndCapture},
      {"onTest", &MainShare::onTest},
  };
  memberOps(m_share.get(), shareOps);
  MainShare* share = m_share.get();
  // A call without an argument hands on an empty string, so a[0] is never read from an empty list.
  opWithArgs("OnimagePickerCompleted",
             [share](const OpArgs& a) { share->OnimagePickerCompleted(a.empty() ? "" : a[0]); });
  opWithArgs("LoadAlbumImage", [share](const OpArgs& a) { share->LoadAlbumImage(a.empty() ? "" : a[0]); });
  MainRoom* room = m_room.get();
  op("onRoomCreate", [room] { room->onRoomCreate(); });
  op("onRoomLeave", [room] { room->onRoomLeave(); });
  opWithArgs("onRoomJoin", [room](const OpArgs& a) { room->onRoomJoin(a.empty() ? "" : a[0]); });
}

void go_Main::start() {
  Preferences& prefs = engine().prefs();
  // With nothing saved the default 1 means sound on. The visible button is the one that leads to
  // the other state, and onSoundOn() and onSoundOff() must set the same button and volume pairs.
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
  if (!g_launchRoom.empty()) run(m_room->joinLinked());
}

int64_t go_Main::g_linkedDesign = 0;

Task go_Main::openLinkedDesign() {
  // The first frame opens the restore question, if there is one. The tutorial's last step
  // leaves this screen, and the next editor screen brings the link up.
  co_await nextFrame();
  // A missing panel counts as closed, so a screen built without one does not hold the link up for
  // good.
  auto open = [](const auto& panel) { return panel && panel->object().activeSelf(); };
  while (open(m_obj_ttrPanel) || open(m_restorePanel)) co_await nextFrame();
  // The id is taken out only after the wait, so leaving the screen earlier keeps it for the next
  // start(). It is cleared before the checks, so a refused link is not tried again.
  const int64_t infoNo = std::exchange(g_linkedDesign, 0);
  hostLinkFollowed();
  util::showAppXLog("openLinkedDesign " + std::to_string(infoNo));
  // A start tapped before the registration's answer ended that request with the title screen,
  // and without the server's version label the checks would refuse the link. While no
  // registration has finished, ask as the title screen does, and check on its answer.
  if (util_Net::g_isStart == 0) {
    bool answered = false;
    run(util_Net::PostUUData([&answered](int64_t, int32_t) { answered = true; }));
    // The callback ignores its arguments: it matters only that an answer came, and serverUsable()
    // judges the outcome from util_Net's state.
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
  // exists() tells a file that is there but yields no design from having no file at all; the
  // latter goes on to the plain arm() below.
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
  // Nothing to ask: already asked, no kept design, no panel, or the editor already shows the same
  // design. `!kept` must stay ahead of kept.value(), which needs a design to be there.
  if (g_restoreAsked || !kept || !m_restorePanel || obj_autoSave::textOf(kept.value()) == keep->currentText()) {
    g_restoreAsked = true;
    keep->arm();
    return;
  }
  g_restoreAsked = true;
  // arm() is left to the two answers, so the kept file is not replaced while the question is open.
  // The record is copied into the first answer because `kept` is gone when the button is pressed.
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
        // The declined design is dropped before keeping starts again.
        m_obj_autoSave->forget();
        m_obj_autoSave->arm();
      });
}

void go_Main::onReset() {
  util::showAppXLog("onReset");
  // The design stays in the kept file, so the next editor start offers it back.
  if (m_obj_autoSave) m_obj_autoSave->disarm();
  // Without this, askRestore() would skip the question at the next editor start and just arm.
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
  // The album picture goes away as soon as the panel opens, before a colour is chosen.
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
  // Both ends count: 1 to 499 opens the first app and 500 to 999 the second, so the odds are 499
  // to 500.
  const int r = std::uniform_int_distribution<int>(1, 999)(rng);
  util::OpenLink(Settings::active().sibling(r < 500 ? "Pebblefern" : "Glimmerock"));
}

// ---- saving and loading ----

void go_Main::onSave() {
  util::showAppXLog("onSave");
  // The limit is tested here, before the question; doSave() makes no such test itself. With a
  // limit of 10, a count of 9 passes and 10 is refused.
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
  // Tested before the version, so a device without an id gets the connection message and not the
  // new-version panel.
  if (util_Net::g_uuid.empty()) {
    if (m_obj_msgPanel) m_obj_msgPanel->openPanl("Server connection failure");
    return false;
  }
  // Any difference refuses, whether the server's label is older or newer.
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
  // Reached only when the checks pass, so a refused press leaves the caution mark up. start()
  // shows the mark while the count is 0.
  show(m_cautionImg, false);
  ++util_Net::g_netAccCnt;
  engine().prefs().setInt(util_Net::KEY_CautionShow, util_Net::g_netAccCnt);
  savePrefs();
}

void go_Main::onNetworkUpload() {
  util::showAppXLog("onNetworkUpload");
  if (!serverUsable()) return;
  constexpr int64_t kInterval = 3598;
  // With no upload saved the default 0 makes `elapsed` the whole Unix time, so the first upload is
  // let through.
  const int64_t elapsed = int64_t(util::GetUnixTimeNOW()) - engine().prefs().getInt(util_Net::KEY_UploadTime, 0);
  if (elapsed >= kInterval) {
    if (m_obj_sharePanel) m_obj_sharePanel->openPanl();
    return;
  }
  // Above an hour when the saved time lies ahead of the clock; the text shows it modulo one hour.
  const int64_t remaining = kInterval - elapsed;
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // Saved 1000 seconds ago, `remaining` is 2598 and the text shows 43:18. Saved 100 seconds ahead
  // of the clock, it is 3698, and the modulo leaves 98, shown as 01:38.
  const std::string text =
      "Please wait\nuntil the next upload\n" + two((remaining % 3600) / 60) + ":" + two(remaining % 60);
  if (m_uploadTimeKakuninPanel) m_uploadTimeKakuninPanel->openPanl(text);
}
