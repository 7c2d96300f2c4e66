#include "app/CanvasControl.h"
#include "app/Scenes.h"
#include "app/TutorialLayout.h"
#include "app/go_Main.h"
#include "app/obj_ttrPanel.h"
#include "common/panels/PanelLayouts.h"
#include "editor/BackgroundLayout.h"
#include "editor/EditorLayouts.h"
#include "gallery/GalleryLayouts.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/UiKit.h"
#include "share/capcamera.h"
#include "storage/StorageLayouts.h"

using ui::Style;
using ui::Theme;

namespace {

void buildTopBar(Object& root, go_Main& main) {
  Handle<Component> c = main.handleAs<Component>();
  Object& bar = root.addChild("topBar");
  bar.position = {0, 1165, 0};
  struct Item {
    const char* name;
    const char* icon;
    float x;
  };
  // Left: the app; right: the design.
  const Item left[] = {{"onReset", "ui/reset", -630},
                       {"onBackcolor", "ui/background", -490},
                       {"OnPressShowPicker", "ui/album", -350},
                       {"onGame", "ui/games", -210}};
  for (auto& it : left) ui::button(bar, it.name, {it.x, 0}, {124, 124}, "", it.icon, c, it.name, Style::Icon);
  main.m_soundOffBtn =
      ui::button(bar, "onSoundOff", {-70, 0}, {124, 124}, "", "ui/sound_on", c, "onSoundOff", Style::Icon).handle();
  main.m_soundONBtn =
      ui::button(bar, "onSoundOn", {-70, 0}, {124, 124}, "", "ui/sound_off", c, "onSoundOn", Style::Icon).handle();
  const Item right[] = {{"onSave", "ui/save", 70},
                        {"onLoad", "ui/load", 210},
                        {"onNetwork", "ui/gallery", 350},
                        {"onNetworkUpload", "ui/upload", 490},
                        {"onShare2", "ui/share", 630}};
  for (auto& it : right) {
    Object& b = ui::button(bar, it.name, {it.x, 0}, {124, 124}, "", it.icon, c, it.name, Style::Icon);
    if (std::string(it.name) == "onNetwork") {
      Object& caution = ui::picture(b, "m_cautionImg", "ui/caution", {44, 44}, {64, 64}, {0.95f, 0.45f, 0.35f, 1});
      caution.setActive(false);
      main.m_cautionImg = caution.handle();
    }
  }
}

void buildPreview(Object& root, go_Main& main) {
  Handle<Component> c = main.handleAs<Component>();
  // Overlay stage: a soft veil with a caption; a tap anywhere dismisses it.
  Object& veil = root.addChild("m_swBack");
  veil.size = {4000, 6000};
  auto& veilShape = veil.add<Shape>();
  veilShape.fill = {0.15f, 0.07f, 0.22f, 0.35f};
  veilShape.raycastTarget = true;
  veil.add<Button>().bind(c, "onswBack");
  veil.setActive(false);
  main.m_swBack = veil.handle();

  Object& frame = root.addChild("m_swBack2");
  ui::picture(frame, "sparkleL", "ui/star", {-560, 980}, {120, 120}, Theme::gold);
  ui::picture(frame, "sparkleR", "ui/star", {560, 980}, {90, 90}, Theme::gold);
  ui::picture(frame, "sparkleB", "ui/star", {480, -560}, {110, 110}, Theme::gold);
  frame.setActive(false);
  main.m_swBack2 = frame.handle();

  Object& hint =
      ui::label(root, "m_swBack3", {0, -900}, {1300, 100}, "Tap anywhere to continue", 58, {1, 1, 1, 0.95f}, true);
  hint.setActive(false);
  main.m_swBack3 = hint.handle();
  Object& w1 = ui::label(root, "m_swBackWord1", {0, 860}, {1300, 140}, "Your tiara", 96, {1, 1, 1, 1}, true);
  w1.setActive(false);
  main.m_swBackWord1 = w1.handle();
  Object& w2 = ui::label(root, "m_swBackWord2", {0, 860}, {1300, 140}, "A tiara to wear", 96, {1, 1, 1, 1}, true);
  w2.setActive(false);
  main.m_swBackWord2 = w2.handle();

  // Control stage.
  Object& panel = root.addChild("m_prevBtnPanel");
  panel.position = {0, -930, 0};
  Object& group = panel.addChild("m_hidePanel");
  ui::box(group, "plate", {0, 0}, {1400, 620});
  struct Item {
    const char* name;
    const char* icon;
    float x, y;
  };
  const Item items[] = {
      {"onActionRo2", "ui/turn_ccw", -560, 190},   {"onActionRo0", "ui/upright", -420, 190},
      {"onActionRo1", "ui/turn_cw", -280, 190},    {"onActionHanntenn", "ui/mirror", -560, 55},
      {"onActionZoom", "ui/zoom_in", -420, 55},    {"onActionPann", "ui/zoom_out", -280, 55},
      {"onActionUp", "ui/up", 280, 190},           {"onActionLeft", "ui/left", 140, 55},
      {"onActionRight", "ui/right", 420, 55},      {"onActionDown", "ui/down", 280, -80},
      {"onHidePrevItem1", "ui/preview", 560, 190},
  };
  for (auto& it : items) ui::button(group, it.name, {it.x, it.y}, {124, 124}, "", it.icon, c, it.name, Style::Icon);
  ui::button(group, "onBackPREVIEWBtn", {-330, -225}, {640, 120}, "Back to editor", "ui/back", c, "onBackPREVIEWBtn");
  // onShare hides this panel while the picture is taken and shows it again; the editor's top
  // bar uses onShare2, which leaves the screen as it is.
  ui::button(group, "onShare", {400, -225}, {420, 120}, "Share", "ui/share", c, "onShare", Style::Secondary);
  Object& unhide =
      ui::button(panel, "m_hideItemBtn2", {560, 190}, {124, 124}, "", "ui/preview", c, "onHidePrevItem2", Style::Icon);
  unhide.setActive(false);
  main.m_hideItemBtn2 = unhide.handle();
  main.m_hidePanel = group.handle();
  panel.setActive(false);
  main.m_prevBtnPanel = panel.handle();

  Object& badge = ui::box(root, "m_Indicatorcc", {0, 1020}, {420, 110}, Theme::accent, 55, Theme::accentDark, 5);
  badge.get<Shape>()->raycastTarget = false;
  ui::label(badge, "caption", {0, 0}, {400, 100}, "Preview", 58, {1, 1, 1, 1}, true);
  badge.setActive(false);
  main.m_Indicatorcc = badge.handle();
}

}  // namespace

void buildMainScene(Object& root) {
  Engine::current().renderer().scaler().match = 0;
  root.add<CanvasControl>();
  auto& main = root.add<go_Main>();

  // Backdrop, seen where the background is transparent.
  Object& backdrop = ui::picture(root, "m_toumeiImg", "ui/editor_back", {0, 0}, {1440, 2560});
  backdrop.get<Image>()->preserveAspect = false;
  main.m_toumeiImg = backdrop.handle();

  // The background's colour and pattern layers.
  const BackLayers backLayers = buildBackLayers(root);

  // The album picture.
  Object& albumFrame = root.addChild("m_albumImgRect");
  albumFrame.size = {1440, 2560};
  Object& album = albumFrame.addChild("m_obj_albumImg");
  album.size = {1440, 2560};
  auto& albumImg = album.add<Image>();
  album.setActive(false);
  main.m_albumImgRect = albumFrame.handle();
  main.m_obj_albumImg = album.handle();
  main.m_img_albumImg = albumImg.handleAs<Image>();

  // The design view.
  Object& view = root.addChild("m_tiaraPanelRect");
  view.position = {0, 580, 0};
  view.scale = {0.6f, 0.6f, 1};
  view.size = {1500, 1100};
  main.m_tiaraPanelRect = view.handle();
  obj_tiaraPanel& canvas = buildTiaraCanvas(view, "m_obj_tiaraPanel", true);
  main.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();

  buildTopBar(root, main);

  obj_selectPanel& select = buildSelectPanel(root, canvas, main.handleAs<Component>());
  main.m_obj_selectPanel = select.handleAs<obj_selectPanel>();
  canvas.m_cntText = select.m_cntText;

  main.m_moveBtnPanel = select.m_moveBtnPanel = buildMoveBtnPanel(root, canvas).handle();

  buildPreview(root, main);

  main.m_obj_backColorPanel =
      buildBackColorPanel(root, backLayers, backdrop.get<Image>()->handleAs<Image>()).handleAs<obj_backColorPanel>();
  // The edit history records the background too.
  canvas.m_backPanel = main.m_obj_backColorPanel;
  main.m_obj_backColorPanel->m_noteEdit = [c = canvas.handleAs<obj_tiaraPanel>()](DesignHistory::Kind k) {
    if (c) c->noteEdit(k);
  };

  main.m_obj_gamePanel = buildGamePanel(root, "m_obj_gamePanel").handleAs<obj_gamePanel>();
  main.m_obj_reviewPanel = buildReviewPanel(root, "m_obj_reviewPanel").handleAs<obj_reviewPanel>();
  main.m_newVarAppPael = buildNewVersionPanel(root, "m_newVarAppPael").handleAs<newVarAppPael>();
  main.m_saveKakuninPanel = buildSaveKakuninPanel(root, main.handleAs<Component>()).handle();
  obj_selectDataPanel& saves = buildSelectDataPanel(root, main.handleAs<Component>(), canvas);
  main.m_obj_selectDataPanel = saves.handleAs<obj_selectDataPanel>();
  obj_networkPanel& gallery = buildNetworkPanel(root, main.handleAs<Component>(), canvas);
  main.m_obj_networkPanel = gallery.handleAs<obj_networkPanel>();
  obj_sharePanel& upload = buildSharePanel(root, canvas);
  main.m_obj_sharePanel = upload.handleAs<obj_sharePanel>();
  // The tutorial lies above every panel but the message panels.
  main.m_obj_ttrPanel = buildTtrPanel(root, main, select).handleAs<obj_ttrPanel>();
  main.m_indecator = buildIndicator(root, "m_indecator", "Preparing", true).handle();
  canvas.m_undoNotice = buildUndoNotice(root, "m_undoNotice").handleAs<obj_undoNotice>();
  gallery.m_obj_undoNotice = canvas.m_undoNotice;
  main.m_uploadTimeKakuninPanel = buildMsgPanel(root, "m_uploadTimeKakuninPanel").handleAs<obj_msgPanel>();
  main.m_restorePanel = buildConfirmPanel(root, "m_restorePanel").handleAs<obj_confirmPanel>();
  main.m_obj_msgPanel = buildMsgPanel(root, "m_obj_msgPanel").handleAs<obj_msgPanel>();
  canvas.m_obj_msgPanel = main.m_obj_msgPanel;
  wireSelectDataPanel(saves, main.m_obj_msgPanel);
  wireGalleryPanels(gallery, upload, main.m_obj_msgPanel);

  auto& keep = root.addChild("m_obj_autoSave").add<obj_autoSave>();
  keep.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();
  main.m_obj_autoSave = keep.handleAs<obj_autoSave>();

  Object& camera = root.addChild("camera");
  capcamera& cap = camera.add<capcamera>();
  cap.m_notInPicture = {main.m_indecator};
  main.m_capcamera = cap.handleAs<capcamera>();
}
