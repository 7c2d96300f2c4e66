/*
 * Hands a picture of the design to the share sheet and puts a picked picture behind the design. A
 * share shows the activity indicator, then either asks the capture camera, whose answer arrives in
 * EndCapture, or runs a coroutine that writes a screenshot, waits for the file and shares it. Both
 * routes use the same file name in the data directory and end in shareFailed when no picture
 * comes. An album pick goes from the picker's callback through LoadAlbumImage to a coroutine that
 * loads, checks and scales the picture, with albumFailed as its way out.
 */
#include "app/MainShare.h"

#include <memory>

#include "app/go_Main.h"
#include "common/util/util.h"
#include "platform/Engine.h"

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
    // Any other fault, None included, reads as a wrong format, which is why loadAlbum replaces
    // None before it reports.
    default:
      return "Only PNG and JPEG\npictures can be shown";
  }
}
}  // namespace

std::function<void()> MainShare::onScreen(std::function<void(MainShare&)> f) {
  return [self = screen_.handleAs<go_Main>(), f = std::move(f)] {
    if (go_Main* m = self.get()) f(m->share());
  };
}

void MainShare::onShare() {
  util::showAppXLog("onShare");
  go_Main& s = screen_;
  show(s.m_prevBtnPanel, false);
  show(s.m_indecator, true);
  show(s.m_toumeiImg, false);
  // The camera answers through one of the two callbacks: the first when the picture is ready, the
  // second when it failed. If the panel or the camera is missing, the share falls back to the
  // plain screenshot.
  if (s.m_obj_backColorPanel && s.m_obj_backColorPanel->m_istoumei && s.m_capcamera)
    s.m_capcamera->setCapture(onScreen(&MainShare::EndCapture), onScreen([](MainShare& m) { m.shareFailed(true); }));
  else s.run(shareScreenshot(kShareText1, s.appUrl, true));
}

void MainShare::onShare2() {
  util::showAppXLog("onShare2");
  go_Main& s = screen_;
  show(s.m_indecator, true);
  if (s.m_obj_backColorPanel && s.m_obj_backColorPanel->m_istoumei && s.m_capcamera)
    s.m_capcamera->setCapture(onScreen(&MainShare::EndCapture), onScreen([](MainShare& m) { m.shareFailed(false); }));
  else s.run(shareScreenshot(kShareText2, s.appUrl, false));
}

void MainShare::shareLink(const std::string& text, const std::string& link) {
  util::showAppXLog("shareLink");
  show(screen_.m_indecator, true);
  // `false` because nothing but the indicator was changed here, so nothing else has to be put
  // back.
  screen_.run(shareScreenshot(text, link, false));
}

void MainShare::EndCapture() {
  util::showAppXLog("EndCapture");
  go_Main& s = screen_;
  const std::string path = s.engine().dataDir().path(kPictureFile);
  show(s.m_prevBtnPanel, true);
  show(s.m_toumeiImg, true);
  show(s.m_indecator, false);
  s.engine().shareSheet().share(kShareText1, s.appUrl, path);
  show(s.m_indecator, false);
}

void MainShare::onTest() {
  util::showAppXLog("onTest");
  show(screen_.m_prevBtnPanel, false);
  screen_.run(testScreenshot());
}

Status MainShare::takeScreenshot(const std::string& path) {
  Engine& e = screen_.engine();
  // The old file has to go first: pictureWritten only looks for a file of this name, so a leftover
  // would end the wait at once and the previous picture would be shared.
  if (Status st = e.dataDir().remove(kPictureFile); !st) return st;
  // The indicator says "wait"; it is no part of the picture.
  const Handle<Object>& indicator = screen_.m_indecator;
  // Remembered so that a caller that never showed the indicator, such as onTest, does not find it
  // switched on afterwards.
  const bool shown = indicator && indicator->activeSelf();
  show(indicator, false);
  Status st = e.screenshot(path);
  if (shown) show(indicator, true);
  return st;
}

WaitUntil MainShare::pictureWritten() {
  Engine& e = screen_.engine();
  // A wait begun at engine time 12 ends at 17 at the latest. It ends the same way for a written
  // file and for a timeout, so a caller that needs the file must look for it again.
  const double deadline = e.time() + kPictureWaitSeconds;
  return WaitUntil{[&e, deadline] { return e.dataDir().exists(kPictureFile) || e.time() >= deadline; }};
}

// The strings are taken by value because the coroutine outlives the call: references would dangle
// once it suspends and the caller returns.
Task MainShare::shareScreenshot(std::string shareText, std::string url, bool first) {
  go_Main& s = screen_;
  const std::string path = s.engine().dataDir().path(kPictureFile);
  util::showAppXLog("_Share image.png");
  const Status st = takeScreenshot(path);
  if (st) co_await pictureWritten();
  // A screenshot that failed outright skips the wait; the second test catches a wait that ran out
  // without a file.
  if (!st || !s.engine().dataDir().exists(kPictureFile)) {
    shareFailed(first);
    co_return;
  }
  if (first) show(s.m_prevBtnPanel, true);
  s.engine().shareSheet().share(shareText, url, path);
  if (first) show(s.m_toumeiImg, true);
  show(s.m_indecator, false);
}

Task MainShare::testScreenshot() {
  const std::string path = screen_.engine().dataDir().path(kPictureFile);
  util::showAppXLog("_Share image.png");
  if (!takeScreenshot(path)) co_return;
  co_await pictureWritten();
}

void MainShare::shareFailed(bool first) {
  util::showAppXLog("share failed");
  go_Main& s = screen_;
  show(s.m_indecator, false);
  // Only onShare hides these two, so only its failures bring them back.
  if (first) {
    show(s.m_prevBtnPanel, true);
    show(s.m_toumeiImg, true);
  }
  if (s.m_obj_msgPanel) s.m_obj_msgPanel->openPanl("Could not take the picture");
}

void MainShare::OnPressShowPicker() {
  util::showAppXLog("OnPressShowPicker");
  AlbumPicker* picker = screen_.imagePicker;
  if (!picker) return;
  // The picker keeps both callbacks, so they hold a handle and test it before they touch the
  // screen. They are set before open, so that an answer given during that call finds them in
  // place.
  Handle<go_Main> self = screen_.handleAs<go_Main>();
  picker->setCompletion([self](const std::string& path) {
    if (self) self->share().OnimagePickerCompleted(path);
  });
  picker->setFailure([self](const AlbumPicker::Problem& p) {
    if (self) self->share().albumFailed(p);
  });
  picker->open("Select Image", kAlbumFile);
}

void MainShare::albumFailed(const AlbumPicker::Problem& p) {
  util::showAppXLog("album picture failed");
  SDL_Log("album picture: %s", p.detail.c_str());
  if (screen_.m_obj_msgPanel) screen_.m_obj_msgPanel->openPanl(albumMessage(p));
}

void MainShare::OnimagePickerCompleted(const std::string& path) {
  util::showAppXLog("OnimagePickerCompleted");
  LoadAlbumImage(path);
}

void MainShare::LoadAlbumImage(const std::string& path) { screen_.run(loadAlbum(path)); }

Task MainShare::loadAlbum(std::string path) {
  util::showAppXLog("LoadAlbumImage Start");
  co_await nextFrame();  // the file is read in the frame after the pick, as a file request would be
  go_Main& s = screen_;
  PictureLoad load = s.engine().sprites().loadPicture(path);
  // A file that cannot be read or decoded leaves the album picture as it was, and says so.
  if (!load.sprite || load.sprite->naturalWidth() <= 0 || load.sprite->naturalHeight() <= 0) {
    util::showAppXLog("LoadAlbumImage failed");
    // A load that failed without naming a fault is reported as damaged, as is a sprite with no
    // width or height.
    albumFailed({false, load.fault == PictureFault::None ? PictureFault::Damaged : load.fault, load.detail});
    co_return;
  }
  std::shared_ptr<Sprite> sprite = load.sprite;
  // A large picture is shrunk on load; its shape is judged by the size of the file.
  const int w = sprite->sourceWidth(), h = sprite->sourceHeight();
  if (s.m_img_albumImg) s.m_img_albumImg->setSprite(sprite);
  const float a = float(w) / 1440.0f;
  const float b = float(h) / 2560.0f;
  util::showAppXLog("rrrrrrrrrrrrrrrrrrrrrrr " + std::to_string(a) + " " + std::to_string(b));
  // The larger ratio keeps scale 1 and the other side shrinks: 2880 x 2560 gives a = 2, b = 1 and
  // {1, 0.5, 1}, while 1440 x 5120 gives a = 1, b = 2 and {0.5, 1, 1}. A file narrower than 1440
  // keeps its full width whatever its height, so 720 x 2560 gives {1, 2, 1}.
  const Vec3 scale = (b <= a || w < 1440) ? Vec3{1, b / a, 1} : Vec3{a / b, 1, 1};
  if (s.m_albumImgRect) s.m_albumImgRect->scale = scale;
  show(s.m_obj_albumImg, true);
  util::showAppXLog("LoadAlbumImage end");
}
