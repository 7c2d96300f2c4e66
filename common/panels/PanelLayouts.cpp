/*
 * Builds the small panels as object trees in code. The panel builders work alike: a named root
 * goes under the parent, the panel's component is added to it, and then the card, labels and
 * buttons are laid out. The component comes before the buttons because each button is given a
 * handle to it, plus the name of the method to call as a string. Switching the root off is the
 * last step, and the caller gets back the component, or the root object from buildIndicator, which
 * has no panel class.
 */
#include "common/panels/PanelLayouts.h"

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Shape.h"
#include "platform/Spinner.h"
#include "platform/UiKit.h"

using ui::Style;
using ui::Theme;

obj_msgPanel& buildMsgPanel(Object& parent, const std::string& name) {
  Object& root = parent.addChild(name);
  auto& panel = root.add<obj_msgPanel>();
  Object& card = ui::dialog(root, 1100, 640);
  Object& text = ui::label(card, "m_expText", {0, 70}, {980, 360}, "", 66, Theme::ink, true);
  // The label starts empty; this handle is the panel's way to it, so a panel built without this
  // step has no text to fill.
  panel.m_expText = text.get<Text>()->handleAs<Text>();
  // The closing string must match the method name as obj_msgPanel spells it. The compiler can't
  // check it, so renaming the method means changing it here too.
  ui::button(card, "hidePanl", {0, -210}, {440, kTouchSide}, "OK", "ui/check", panel.handleAs<Component>(), "hidePanl")
      .get<Button>()
      ->dismisses = true;
  root.setActive(false);
  return panel;
}

obj_reviewPanel& buildReviewPanel(Object& parent, const std::string& name) {
  Object& root = parent.addChild(name);
  auto& panel = root.add<obj_reviewPanel>();
  Object& card = ui::dialog(root, 1160, 820);
  ui::picture(card, "star", "ui/star", {0, 250}, {180, 180}, Theme::gold);
  ui::label(card, "title", {0, 90}, {1040, 110}, "Enjoying Lumitrove?", 70, Theme::ink, true);
  ui::label(card, "body", {0, -30}, {1000, 140}, "A review helps other designers find us.", 52);
  // Only this button is marked as dismissing; "Rate" is left unmarked.
  ui::button(card, "onCancel", {-260, -270}, {440, kTouchSide}, "Later", "", panel.handleAs<Component>(), "onCancel",
             Style::Secondary)
      .get<Button>()
      ->dismisses = true;
  ui::button(card, "onOK", {260, -270}, {440, kTouchSide}, "Rate", "ui/star", panel.handleAs<Component>(), "onOK");
  root.setActive(false);
  return panel;
}

obj_gamePanel& buildGamePanel(Object& parent, const std::string& name) {
  Object& root = parent.addChild(name);
  auto& panel = root.add<obj_gamePanel>();
  Object& card = ui::dialog(root, 1200, 1300);
  ui::label(card, "title", {0, 520}, {1100, 120}, "More from our studio", 70, Theme::ink, true);
  // The two arrays are paired by index: names[i] is the caption of the button that calls ops[i].
  // Reorder both together, or a caption leads to another app's store page.
  const char* names[] = {"Pebblefern", "Mossquill", "Glimmerock", "Sablemint"};
  const char* ops[] = {"onAppLing", "onAppLing2", "onAppLing3", "onAppLing4"};
  // The rows sit at y = 330, 130, -70 and -270. With buttons 168 tall, a pitch of 200 leaves a gap
  // of 32.
  for (int i = 0; i < 4; ++i)
    ui::button(card, ops[i], {0, 330.0f - i * 200.0f}, {900, kTouchSide}, names[i], "ui/games",
               panel.handleAs<Component>(), ops[i], Style::Secondary);
  ui::button(card, "hidePanel", {0, -520}, {440, kTouchSide}, "Close", "ui/close", panel.handleAs<Component>(),
             "hidePanel");
  root.setActive(false);
  return panel;
}

newVarAppPael& buildNewVersionPanel(Object& parent, const std::string& name) {
  Object& root = parent.addChild(name);
  auto& panel = root.add<newVarAppPael>();
  Object& card = ui::dialog(root, 1160, 900);
  ui::label(card, "title", {0, 290}, {1040, 120}, "A new version is here", 70, Theme::ink, true);
  ui::label(card, "body", {0, 110}, {1000, 200}, "Update Lumitrove to use the gallery\nand share your designs.", 52);
  ui::button(card, "goShop", {0, -100}, {800, kTouchSide}, "Update", "ui/download", panel.handleAs<Component>(),
             "goShop");
  ui::button(card, "goNews", {0, -280}, {800, kTouchSide}, "News", "", panel.handleAs<Component>(), "goNews",
             Style::Secondary);
  ui::button(card, "hidePanl", {470, 370}, {kTouchSide, kTouchSide}, "", "ui/close", panel.handleAs<Component>(),
             "hidePanl", Style::Icon);
  root.setActive(false);
  return panel;
}

// Makes a full-height button, then redoes only its icon and text for drawnHeight, so the touch
// area keeps its kTouchSide height. At the default 116 and a width of 300, the icon is 69.6 wide,
// centred at x = -80.4, and the text size is 46.4. A button without an icon keeps its label
// centred, since left stays 0.
Object& touchButton(Object& parent, const std::string& name, Vec2 pos, float width, const std::string& text,
                    const std::string& icon, Handle<Component> target, const std::string& op, ui::Style style,
                    float drawnHeight) {
  Object& b = ui::button(parent, name, pos, {width, kTouchSide}, text, icon, target, op, style);
  float left = 0;
  if (Object* i = b.child("icon")) {
    const float side = drawnHeight * 0.6f;
    i->size = {side, side};
    i->position.x = -width / 2 + drawnHeight * 0.6f;
    left = drawnHeight * 0.5f;
  }
  if (Object* l = b.child("label")) {
    l->position.x = left;
    l->size.x = width - left - drawnHeight * 0.3f;
    if (auto* t = l->get<Text>()) t->fontSize = drawnHeight * 0.4f;
  }
  return b;
}

Object& buildIndicator(Object& parent, const std::string& name, const std::string& caption, bool blocking) {
  Object& root = parent.addChild(name);
  if (blocking) ui::dimmer(root, "dimmer").get<Shape>()->fill = {0.1f, 0.05f, 0.16f, 0.25f};
  Object& card = ui::box(root, "card", {0, 0}, {520, 420});
  // The card follows the same flag as the dimmer; if it took taps in the non-blocking form, it
  // would cover part of a screen that must stay usable.
  card.get<Shape>()->raycastTarget = blocking;
  Object& spin = ui::picture(card, "spinner", "ui/star", {0, 50}, {200, 200}, Theme::accent);
  // The spinner goes on the picture alone, so the caption below doesn't turn with it.
  spin.add<Spinner>();
  ui::label(card, "caption", {0, -130}, {480, 90}, caption, 52, Theme::ink, true);
  root.setActive(false);
  return root;
}

obj_undoNotice& buildUndoNotice(Object& parent, const std::string& name) {
  Object& root = parent.addChild(name);
  root.position = {0, 820, 0};
  auto& notice = root.add<obj_undoNotice>();
  Object& bar = ui::box(root, "bar", {0, 0}, {1040, kTouchSide + 20}, Theme::ink, (kTouchSide + 20) / 2);
  bar.get<Shape>()->raycastTarget = false;
  // Beside the button the text spans x = -470 to 170 and the button 190 to 490, which leaves 20
  // between them. Moving or widening either one means checking both.
  Object& text =
      ui::label(root, "m_text", {obj_undoNotice::kTextBesideButtonX, 0}, {640, 100}, "", 50, {1, 1, 1, 1}, true);
  notice.m_text = text.get<Text>()->handleAs<Text>();
  // The notice keeps the button's object, not its component, since a notice without an undo
  // function has to do without the whole button.
  notice.m_undoBtn =
      touchButton(root, "onUndo", {340, 0}, 300, "Undo", "ui/undo", notice.handleAs<Component>(), "onUndo").handle();
  root.setActive(false);
  return notice;
}

obj_confirmPanel& buildConfirmPanel(Object& parent, const std::string& name) {
  Object& root = parent.addChild(name);
  auto& panel = root.add<obj_confirmPanel>();
  Object& card = ui::dialog(root, 1100, 640);
  Object& text = ui::label(card, "m_expText", {0, 90}, {980, 300}, "", 66, Theme::ink, true);
  panel.m_expText = text.get<Text>()->handleAs<Text>();
  ui::button(card, "onNo", {-250, -200}, {420, kTouchSide}, "No", "ui/close", panel.handleAs<Component>(), "onNo",
             Style::Secondary);
  ui::button(card, "onYes", {250, -200}, {420, kTouchSide}, "Yes", "ui/check", panel.handleAs<Component>(), "onYes");
  root.setActive(false);
  return panel;
}
