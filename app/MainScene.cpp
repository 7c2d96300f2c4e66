/*
 * Builds the editor screen: the objects under the root, the components on them, and the handles by
 * which these reach each other. go_Main is the hub, as the buttons bind to its operations by name
 * and it holds handles to the panels; the canvas made by buildTiaraCanvas() is shared by the
 * editing panels, the gallery, the autosave and the room session. Parts that move with the screen
 * are given to CanvasControl right after they are built. The order of the calls matters twice:
 * what is built later lies above what came before, and a handle can be passed on only once its
 * object exists.
 */
#include <iterator>
#include <string>
#include <utility>

#include "app/CanvasControl.h"
#include "app/RoomLayout.h"
#include "app/Scenes.h"
#include "app/TutorialLayout.h"
#include "app/go_Main.h"
#include "app/obj_ttrPanel.h"
#include "common/panels/PanelLayouts.h"
#include "editor/BackgroundLayout.h"
#include "editor/EditorLayouts.h"
#include "gallery/GalleryLayouts.h"
#include "gallery/util_Net.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/UiKit.h"
#include "room/RoomSession.h"
#include "share/capcamera.h"
#include "storage/StorageLayouts.h"

using ui::Style;
using ui::Theme;

namespace {

// Designed for a 9:16 screen; CanvasControl moves them with the screen's edges.
constexpr float kTopBarY = 1100, kPreviewPanelY = -860, kPreviewBadgeY = 700, kPreviewCaptionY = 850;
constexpr float kUndoNoticeY = 820;
// The selection panel and the background panel both stand at kSelectPanelPos, so a change here
// moves the two together.
constexpr Vec2 kSelectPanelPos{0, -865}, kMoveBtnPanelPos{0, -270};
// Beside the canvas's right edge, in the root's units.
const std::pair<const char*, Vec2> kCanvasSideButtons[] = {
    {"onUndoBtn", {630, 760}}, {"onRedoBtn", {630, 580}}, {"onSymmetryBtn", {630, 400}}};

// Two rows of five: the app's controls above, the design's below.
void buildTopBar(Object& root, go_Main& main) {
  Handle<Component> c = main.handleAs<Component>();
  Object& bar = root.addChild("topBar");
  bar.position = {0, kTopBarY, 0};
  struct Item {
    const char* name;
    const char* icon;
  };
  // The rows lie at plus and minus kRow, which leaves 16 units between the buttons. The columns
  // run from -560 to 560 in steps of 280.
  constexpr float kColumn = 280, kRow = kTouchSide / 2 + 8;
  constexpr Vec2 kSize{kTouchSide, kTouchSide};
  const Item app[] = {{"onReset", "ui/reset"},
                      {"onBackcolor", "ui/background"},
                      {"OnPressShowPicker", "ui/album"},
                      {"onGame", "ui/games"}};
  // The index becomes a float before 2 is taken off; as a size_t, 0 - 2 would wrap to a huge
  // number. Four buttons fill the columns from -560 to 280, and the sound buttons take the fifth.
  for (size_t i = 0; i < std::size(app); ++i)
    ui::button(bar, app[i].name, {kColumn * (float(i) - 2), kRow}, kSize, "", app[i].icon, c, app[i].name, Style::Icon);
  // The two sound buttons share one spot, and go_Main gets a handle to each. The icon tells the
  // present state and the operation changes it, which is why onSoundOff carries the sound_on
  // picture.
  main.m_soundOffBtn =
      ui::button(bar, "onSoundOff", {2 * kColumn, kRow}, kSize, "", "ui/sound_on", c, "onSoundOff", Style::Icon)
          .handle();
  main.m_soundONBtn =
      ui::button(bar, "onSoundOn", {2 * kColumn, kRow}, kSize, "", "ui/sound_off", c, "onSoundOn", Style::Icon)
          .handle();
  const Item design[] = {{"onSave", "ui/save"},
                         {"onLoad", "ui/load"},
                         {"onNetwork", "ui/gallery"},
                         {"onNetworkUpload", "ui/upload"},
                         {"onShare2", "ui/share"}};
  for (size_t i = 0; i < std::size(design); ++i) {
    const Item& it = design[i];
    Object& b =
        ui::button(bar, it.name, {kColumn * (float(i) - 2), -kRow}, kSize, "", it.icon, c, it.name, Style::Icon);
    // Compared as a string, since == on two char pointers would compare addresses. The caution
    // mark is a child of the gallery button, so it moves and hides with it.
    if (std::string(it.name) == "onNetwork") {
      Object& caution = ui::picture(b, "m_cautionImg", "ui/caution", {62, 62}, {72, 72}, {0.95f, 0.45f, 0.35f, 1});
      caution.setActive(false);
      main.m_cautionImg = caution.handle();
    }
  }
}

// Makes everything MainPreview shows and hides. All of it starts inactive apart from the contents
// of the button panel, which is itself inactive, so the editor opens without a trace of preview.
void buildPreview(Object& root, go_Main& main) {
  Handle<Component> c = main.handleAs<Component>();
  // Overlay stage: a soft veil with a caption; a tap anywhere dismisses it.
  Object& veil = root.addChild("m_swBack");
  // The veil gets no placement from CanvasControl and has to be large enough by itself: a 16:9
  // landscape screen shows about 3129 x 1760 units.
  veil.size = {4000, 6000};
  auto& veilShape = veil.add<Shape>();
  veilShape.fill = {0.15f, 0.07f, 0.22f, 0.35f};
  // The shape has to take the tap, or the button added below would have no area to be pressed on.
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
  Object& w1 =
      ui::label(root, "m_swBackWord1", {0, kPreviewCaptionY}, {1300, 140}, "Your tiara", 96, {1, 1, 1, 1}, true);
  w1.setActive(false);
  main.m_swBackWord1 = w1.handle();
  Object& w2 =
      ui::label(root, "m_swBackWord2", {0, kPreviewCaptionY}, {1300, 140}, "A tiara to wear", 96, {1, 1, 1, 1}, true);
  w2.setActive(false);
  main.m_swBackWord2 = w2.handle();

  // Control stage: the turns, mirror and zoom at the left, the move pad at the right, and the
  // way back and the share below.
  Object& panel = root.addChild("m_prevBtnPanel");
  panel.position = {0, kPreviewPanelY, 0};
  Object& group = panel.addChild("m_hidePanel");
  ui::box(group, "plate", {0, 0}, {1400, 790});
  struct Item {
    const char* name;
    const char* icon;
    float x, y;
  };
  // The grid counts in steps from the panel's middle: columns -3 to -1 hold the turns, mirror and
  // zoom, column 0 stays empty as a gap, and columns 1 to 3 hold the move pad, with up and down in
  // column 2 and left and right on either side of it.
  constexpr float kStep = kTouchSide + 22, kTop = 290;
  const Item items[] = {
      {"onActionRo2", "ui/turn_ccw", -3 * kStep, kTop},
      {"onActionRo0", "ui/upright", -2 * kStep, kTop},
      {"onActionRo1", "ui/turn_cw", -kStep, kTop},
      {"onActionHanntenn", "ui/mirror", -3 * kStep, kTop - kStep},
      {"onActionZoom", "ui/zoom_in", -2 * kStep, kTop - kStep},
      {"onActionPann", "ui/zoom_out", -kStep, kTop - kStep},
      {"onActionUp", "ui/up", 2 * kStep, kTop},
      {"onActionLeft", "ui/left", kStep, kTop - kStep},
      {"onActionRight", "ui/right", 3 * kStep, kTop - kStep},
      {"onActionDown", "ui/down", 2 * kStep, kTop - 2 * kStep},
      {"onHidePrevItem1", "ui/preview", 3 * kStep, kTop},
  };
  for (auto& it : items)
    ui::button(group, it.name, {it.x, it.y}, {kTouchSide, kTouchSide}, "", it.icon, c, it.name, Style::Icon);
  constexpr float kBottom = -290;
  touchButton(group, "onBackPREVIEWBtn", {-330, kBottom}, 640, "Back to editor", "ui/back", c, "onBackPREVIEWBtn");
  // onShare hides this panel while the picture is taken and shows it again; the editor's top
  // bar uses onShare2, which leaves the screen as it is.
  ui::button(group, "onShare", {400, kBottom}, {420, kTouchSide}, "Share", "ui/share", c, "onShare", Style::Secondary);
  // Stands on the very spot of onHidePrevItem1, so hiding and showing need no move of the finger.
  // It is a child of the panel and not of the group, or it would vanish together with the buttons
  // it brings back.
  Object& unhide = ui::button(panel, "m_hideItemBtn2", {3 * kStep, kTop}, {kTouchSide, kTouchSide}, "", "ui/preview", c,
                              "onHidePrevItem2", Style::Icon);
  unhide.setActive(false);
  main.m_hideItemBtn2 = unhide.handle();
  main.m_hidePanel = group.handle();
  panel.setActive(false);
  main.m_prevBtnPanel = panel.handle();

  Object& badge =
      ui::box(root, "m_Indicatorcc", {0, kPreviewBadgeY}, {420, 110}, Theme::accent, 55, Theme::accentDark, 5);
  // The badge only informs; without this it would catch taps meant for what lies behind it.
  badge.get<Shape>()->raycastTarget = false;
  ui::label(badge, "caption", {0, 0}, {400, 100}, "Preview", 58, {1, 1, 1, 1}, true);
  badge.setActive(false);
  main.m_Indicatorcc = badge.handle();
}

}  // namespace

void buildMainScene(Object& root) {
  using Anchor = CanvasControl::Anchor;
  // Set before CanvasControl is added, because awake() keeps this value as the scene's own and
  // later puts it back on screens of 9:16 or narrower.
  Engine::current().renderer().scaler().match = 0;
  auto& screen = root.add<CanvasControl>();
  // start() calls apply() again, so the landscape rule reaches the objects placed below even where
  // place() has used the frame that awake() left.
  screen.m_landscape = true;
  auto& main = root.add<go_Main>();

  // Backdrop, seen where the background is transparent.
  Object& backdrop = ui::picture(root, "m_toumeiImg", "ui/editor_back", {0, 0}, {1440, 2560});
  // Stretch gives the backdrop whatever shape the screen has; with its proportions kept, the
  // picture would leave bare strips.
  backdrop.get<Image>()->preserveAspect = false;
  main.m_toumeiImg = backdrop.handle();
  screen.place(backdrop, Anchor::Stretch, {0, 0});

  // The background's colour and pattern layers.
  const BackLayers backLayers = buildBackLayers(root);
  screen.place(*backLayers.colour, Anchor::Stretch, {0, 0});
  screen.place(*backLayers.pattern, Anchor::Stretch, {0, 0});

  // The album picture; its own frame takes the picture's shape, this one covers the screen.
  Object& albumCover = root.addChild("albumCover");
  albumCover.size = {1440, 2560};
  // Cover computes its scale from the size passed to place(), here the default 1440 x 2560, so
  // albumCover.size must stay the same as that.
  screen.place(albumCover, Anchor::Cover, {0, 0});
  Object& albumFrame = albumCover.addChild("m_albumImgRect");
  albumFrame.size = {1440, 2560};
  Object& album = albumFrame.addChild("m_obj_albumImg");
  album.size = {1440, 2560};
  auto& albumImg = album.add<Image>();
  album.setActive(false);
  main.m_albumImgRect = albumFrame.handle();
  main.m_obj_albumImg = album.handle();
  main.m_img_albumImg = albumImg.handleAs<Image>();

  // The design view, on the stage that grows with the screen; preview mode moves, scales and
  // turns the view within it.
  Object& stage = root.addChild("m_stage");
  stage.size = {1440, 2560};
  // The screen's shape scales the stage, while preview scales the view inside it. The two
  // multiply, so MainPreview can work in designed units without knowing the screen.
  screen.place(stage, Anchor::Stage, {0, 0});
  Object& view = stage.addChild("m_tiaraPanelRect");
  view.position = {0, 580, 0};
  // MainPreview starts from this place and scale without reading them from the object; a different
  // value here would make its first step jump.
  view.scale = {0.6f, 0.6f, 1};
  view.size = {1500, 1100};
  main.m_tiaraPanelRect = view.handle();
  obj_tiaraPanel& canvas = buildTiaraCanvas(view, "m_obj_tiaraPanel", true);
  main.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();

  buildTopBar(root, main);
  // child() finds the bar by the name buildTopBar() gave it, and the result is used without a
  // check, so the two names must agree.
  screen.place(*root.child("topBar"), Anchor::Top, {0, kTopBarY});

  obj_selectPanel& select = buildSelectPanel(root, canvas, main.handleAs<Component>());
  main.m_obj_selectPanel = select.handleAs<obj_selectPanel>();
  // The count is shown on the selection panel but written by the canvas, hence the shared handle.
  canvas.m_cntText = select.m_cntText;
  // The panel is placed before the three side buttons, which are its children: moving it carries
  // them along, and their own placement then sets them right. Their names in kCanvasSideButtons
  // must be those that buildSelectPanel() uses.
  screen.place(select.object(), Anchor::Bottom, kSelectPanelPos);
  // Undo, redo and symmetry hide with the selection panel but stand beside the canvas.
  for (const auto& [name, at] : kCanvasSideButtons) screen.place(*select.object().child(name), Anchor::StageSide, at);

  Object& moves = buildMoveBtnPanel(root, canvas);
  // go_Main and the selection panel both get the handle, as each of them shows and hides the move
  // buttons or needs to reach them.
  main.m_moveBtnPanel = select.m_moveBtnPanel = moves.handle();
  screen.place(moves, Anchor::Bottom, kMoveBtnPanelPos);

  buildPreview(root, main);
  // These handles were filled by buildPreview() just above and are used unchecked, so that call
  // cannot be moved below.
  screen.place(*main.m_swBack2, Anchor::Stage, {0, 0});
  screen.place(*main.m_swBack3, Anchor::Bottom, {0, -900});
  screen.place(*main.m_swBackWord1, Anchor::StageSide, {0, kPreviewCaptionY});
  screen.place(*main.m_swBackWord2, Anchor::StageSide, {0, kPreviewCaptionY});
  screen.place(*main.m_prevBtnPanel, Anchor::Bottom, {0, kPreviewPanelY});
  screen.place(*main.m_Indicatorcc, Anchor::StageSide, {0, kPreviewBadgeY});

  // The panel gets the layers and the backdrop it changes, which therefore have to be built before
  // it.
  main.m_obj_backColorPanel =
      buildBackColorPanel(root, backLayers, backdrop.get<Image>()->handleAs<Image>()).handleAs<obj_backColorPanel>();
  screen.place(main.m_obj_backColorPanel->object(), Anchor::Bottom, kSelectPanelPos);
  // The edit history records the background too.
  canvas.m_backPanel = main.m_obj_backColorPanel;
  // The callback holds a handle and not a reference, so a call after the canvas is gone does
  // nothing.
  main.m_obj_backColorPanel->m_noteEdit = [c = canvas.handleAs<obj_tiaraPanel>()](DesignHistory::Kind k) {
    if (c) c->noteEdit(k);
  };

  // Dialogs, each fitted on the screen by the size of its card.
  auto dialog = [&screen](Component& panel, Vec2 size) -> Component& {
    // size is the card's and not that of the whole panel: Fit shrinks the dialog until the card
    // fits, and its dimmer is grown to cover the rest. The panel is returned so that its handle
    // can be taken in the same statement.
    screen.place(panel.object(), Anchor::Fit, {0, 0}, size);
    return panel;
  };
  auto dialogObject = [&screen](Object& panel, Vec2 size) -> Object& {
    // The same for panels that are plain objects without a component of their own to hand back.
    screen.place(panel, Anchor::Fit, {0, 0}, size);
    return panel;
  };
  main.m_obj_gamePanel = dialog(buildGamePanel(root, "m_obj_gamePanel"), {1200, 1300}).handleAs<obj_gamePanel>();
  main.m_obj_reviewPanel = dialog(buildReviewPanel(root, "m_obj_reviewPanel"), {1160, 820}).handleAs<obj_reviewPanel>();
  main.m_newVarAppPael = dialog(buildNewVersionPanel(root, "m_newVarAppPael"), {1160, 900}).handleAs<newVarAppPael>();
  main.m_saveKakuninPanel = dialogObject(buildSaveKakuninPanel(root, main.handleAs<Component>()), {1100, 640}).handle();
  // Kept as a reference because the panel is finished later: the message panel it needs is built
  // further down and handed over by wireSelectDataPanel().
  obj_selectDataPanel& saves = buildSelectDataPanel(root, main.handleAs<Component>(), canvas);
  main.m_obj_selectDataPanel = dialog(saves, {1360, 2140}).handleAs<obj_selectDataPanel>();
  obj_networkPanel& gallery = buildNetworkPanel(root, main.handleAs<Component>(), canvas);
  // The largest card. On a 9:16 screen it still fits unscaled, as 1400 / 1380 and 2520 / 2460 are
  // both above 1; on a landscape screen the height of 1760 units shrinks it to 0.70.
  main.m_obj_networkPanel = dialog(gallery, {1380, 2460}).handleAs<obj_networkPanel>();
  obj_sharePanel& upload = buildSharePanel(root, canvas);
  main.m_obj_sharePanel = dialog(upload, {1100, 640}).handleAs<obj_sharePanel>();
  // Designing together: the button and the badge beside the canvas, the two panels over it.
  obj_roomPanel& roomUi = buildRoomPanel(root, select.object(), main.handleAs<Component>());
  screen.place(*roomUi.m_roomBtn, Anchor::StageSide, RoomLayout::kButtonAt);
  screen.place(*roomUi.m_badge, Anchor::StageSide, RoomLayout::kBadgeAt);
  dialogObject(*roomUi.m_roomInfo, RoomLayout::kInfoSize);
  dialogObject(*roomUi.m_roomJoin, RoomLayout::kJoinSize);
  // The room panel knows nothing of go_Main beyond this function. The captured handle is checked
  // at each call, since the callback may outlive the screen's component.
  roomUi.m_share = [share = main.handleAs<go_Main>()](const std::string& text, const std::string& link) {
    if (share) share->share().shareLink(text, link);
  };
  // The tutorial lies above every panel but the message panels.
  main.m_obj_ttrPanel = buildTtrPanel(root, main, select).handleAs<obj_ttrPanel>();
  main.m_indecator = dialogObject(buildIndicator(root, "m_indecator", "Preparing", true), {520, 420}).handle();
  canvas.m_undoNotice = buildUndoNotice(root, "m_undoNotice").handleAs<obj_undoNotice>();
  screen.place(canvas.m_undoNotice->object(), Anchor::Top, {0, kUndoNoticeY});
  // One notice serves the canvas, the gallery and, below, the room, so their messages appear in
  // the same place.
  gallery.m_obj_undoNotice = canvas.m_undoNotice;
  main.m_uploadTimeKakuninPanel =
      dialog(buildMsgPanel(root, "m_uploadTimeKakuninPanel"), {1100, 640}).handleAs<obj_msgPanel>();
  main.m_restorePanel = dialog(buildConfirmPanel(root, "m_restorePanel"), {1100, 640}).handleAs<obj_confirmPanel>();
  // Built after the other dialogs, so a message lies above whichever of them raised it.
  main.m_obj_msgPanel = dialog(buildMsgPanel(root, "m_obj_msgPanel"), {1100, 640}).handleAs<obj_msgPanel>();
  // The single message panel is handed to the canvas, the room, the saves and the gallery from
  // here on, once it exists.
  canvas.m_obj_msgPanel = main.m_obj_msgPanel;
  roomUi.m_msgPanel = main.m_obj_msgPanel;
  roomUi.m_notice = canvas.m_undoNotice;
  wireSelectDataPanel(saves, main.m_obj_msgPanel);
  wireGalleryPanels(gallery, upload, main.m_obj_msgPanel);

  // The autosave sits on an object of its own with nothing to draw, so it needs no placement.
  auto& keep = root.addChild("m_obj_autoSave").add<obj_autoSave>();
  keep.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();
  main.m_obj_autoSave = keep.handleAs<obj_autoSave>();

  // Designing together: the room's connection, which keeps the canvas and the background in
  // step with the room's design.
  auto& room = root.addChild("m_roomSession").add<RoomSession>();
  room.m_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();
  room.m_backPanel = main.m_obj_backColorPanel;
  room.m_msgPanel = main.m_obj_msgPanel;
  room.m_serverBase = util_Net::DATA_HOSTURL();
  // The server's address is taken once, while the device id is read through a function at each
  // use, so an id that is set after the scene was built is still seen.
  room.m_deviceId = [] { return util_Net::g_uuid; };
  // Until this is set, MainRoom's operations do nothing, the join of the room named at launch
  // included.
  main.room().m_session = room.handleAs<RoomSession>();
  // What a person sees of it: the badge and panels, and the others' selections on the canvas.
  wireRoomSession(room, roomUi, canvas);

  Object& camera = root.addChild("camera");
  capcamera& cap = camera.add<capcamera>();
  // The list takes the handle as it is now, so the indicator has to be built before this point.
  cap.m_notInPicture = {main.m_indecator};
  main.m_capcamera = cap.handleAs<capcamera>();
}
