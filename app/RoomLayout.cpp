/*
 * Builds the room's button, badge and two dialogs, and connects them to the session.
 * buildRoomPanel creates the panel component first, because every button is bound to it by
 * operation name, and the builders then store handles to the parts the panel fills in later. The
 * badge and both dialogs start hidden. wireRoomSession is a separate step for when session, panel
 * and canvas all exist; from then on each session change repaints the panel and the canvas
 * outlines.
 */
#include "app/RoomLayout.h"

#include <string>
#include <utility>

#include "common/panels/PanelLayouts.h"
#include "platform/Button.h"
#include "platform/Object.h"
#include "platform/Shape.h"
#include "platform/UiKit.h"

using ui::Style;
using ui::Theme;

namespace {

// A row of member dots centred at `at`, all hidden until the panel paints them.
std::vector<Handle<Object>> dotRow(Object& parent, const std::string& name, Vec2 at, float side, float gap) {
  std::vector<Handle<Object>> dots;
  // Centres the row: with side 44, gap 28 and four dots, step is 72 and the first dot stands 108
  // left of `at`, the last 108 right of it.
  const float step = side + gap, x0 = at.x - step * (obj_roomPanel::kMaxMembers - 1) / 2;
  for (int i = 0; i < obj_roomPanel::kMaxMembers; ++i) {
    Object& d = ui::box(parent, name + std::to_string(i), {x0 + step * float(i), at.y}, {side, side}, Theme::accent,
                        side / 2, {1, 1, 1, 1}, side * 0.12f);
    d.get<Shape>()->ellipse = true;
    // Dots take no taps, so in the badge a tap on one is not kept from the button beneath.
    d.get<Shape>()->raycastTarget = false;
    d.setActive(false);
    dots.push_back(d.handle());
  }
  return dots;
}

// `o` must carry a Text, since the result of get is used without a test.
Handle<Text> textOf(Object& o) { return o.get<Text>()->handleAs<Text>(); }

void buildBadge(obj_roomPanel& panel, Object& side) {
  const Handle<Component> c = panel.handleAs<Component>();
  const Vec2 size = RoomLayout::kBadgeSize;
  Object& badge = ui::box(side, "m_roomBadge", RoomLayout::kBadgeAt, size, Theme::paper, size.y / 2, Theme::accent, 8);
  badge.add<Button>().bind(c, "openRoomPanel");
  ui::picture(badge, "icon", "ui/together", {-size.x / 2 + 100, 0}, {96, 96}, Theme::accent);
  panel.m_badgeCode = textOf(ui::label(badge, "code", {60, 26}, {540, 120}, "", 84, Theme::ink, true));
  panel.m_badgeStatus = textOf(ui::label(badge, "status", {60, -58}, {540, 64}, "", 44, Theme::accentDark, true));
  // Dots and status line stand at the same place, here and in the info dialog, so only one of them
  // can be readable at a time.
  panel.m_badgeDots = dotRow(badge, "dot", {60, -58}, 44, 28);
  badge.setActive(false);
  panel.m_badge = badge.handle();
}

// A dialog titled "Design together" with its close button at the top right; returns the card.
Object& roomDialog(Object& dialog, Handle<Component> c, Vec2 size, const char* closeOp) {
  Object& card = ui::dialog(dialog, size.x, size.y);
  // Title and close button keep the same distance from the card's upper edge whatever its size: a
  // height of 1320 puts them at 530, one of 1240 at 490.
  const float top = size.y / 2 - 130;
  ui::label(card, "title", {0, top}, {800, 110}, "Design together", 70, Theme::ink, true);
  // `closeOp` is both the button's name and the operation it calls on the panel.
  ui::button(card, closeOp, {450, top}, {kTouchSide, kTouchSide}, "", "ui/close", c, closeOp, Style::Icon);
  dialog.setActive(false);
  return card;
}

void buildInfo(obj_roomPanel& panel, Object& root) {
  const Handle<Component> c = panel.handleAs<Component>();
  Object& info = root.addChild("m_roomInfo");
  Object& card = roomDialog(info, c, RoomLayout::kInfoSize, "hideRoomPanel");
  ui::label(card, "codeCaption", {0, 400}, {900, 70}, "Room code", 48, Theme::accentDark);
  panel.m_infoCode = textOf(ui::label(card, "m_infoCode", {0, 270}, {1000, 210}, "", 150, Theme::ink, true));
  panel.m_infoDots = dotRow(card, "m_infoDot", {0, 120}, 64, 36);
  panel.m_infoStatus = textOf(ui::label(card, "m_infoStatus", {0, 120}, {900, 80}, "", 52, Theme::accentDark, true));
  panel.m_infoLink = textOf(ui::label(card, "m_infoLink", {0, 0}, {1000, 110}, "", 40, Theme::accentDark));
  touchButton(card, "onRoomCopy", {-260, -170}, 480, "Copy link", "ui/link", c, "onRoomCopy", Style::Secondary);
  touchButton(card, "onRoomShare", {260, -170}, 480, "Share", "ui/share", c, "onRoomShare");
  touchButton(card, "onRoomLeaveBtn", {0, -400}, 600, "Leave room", "ui/leave", c, "onRoomLeaveBtn", Style::Secondary);
  // The panel gets the whole dialog rather than the card, so showing or hiding it takes everything
  // with it.
  panel.m_roomInfo = info.handle();
}

void buildJoin(obj_roomPanel& panel, Object& root) {
  const Handle<Component> c = panel.handleAs<Component>();
  Object& join = root.addChild("m_roomJoin");
  Object& card = roomDialog(join, c, RoomLayout::kJoinSize, "hideJoinPanel");
  ui::label(card, "body", {0, 330}, {980, 150}, "One tiara, up to four people,\neach on their own screen.", 50);
  touchButton(card, "onRoomStart", {0, 140}, 760, "Start a room", "ui/together", c, "onRoomStart");
  ui::label(card, "joinCaption", {0, -60}, {900, 90}, "Join a room", 60, Theme::ink, true);
  Object& field = ui::box(card, "m_roomCodeField", {-160, -230}, {560, kTouchSide}, {1, 1, 1, 1}, 36, Theme::accent, 6);
  auto& f = field.add<RoomCodeField>();
  f.m_text = textOf(ui::label(field, "text", {0, 0}, {520, 130}, RoomCodeField::kPlaceholder, 96, Theme::ink, true));
  // Enter runs the same operation as the Join button. The code passed in is not used here, and the
  // handle keeps a late Enter from reaching a panel that is gone.
  f.onSubmit = [h = panel.handleAs<obj_roomPanel>()](const std::string&) {
    if (h) h->onRoomJoin();
  };
  panel.m_field = f.handleAs<RoomCodeField>();
  touchButton(card, "onRoomJoin", {300, -230}, 320, "Join", "ui/next", c, "onRoomJoin");
  ui::label(card, "joinHint", {0, -400}, {980, 120}, "Type the six characters a friend's room shows.", 44,
            Theme::accentDark);
  panel.m_roomJoin = join.handle();
}

}  // namespace

obj_roomPanel& buildRoomPanel(Object& root, Object& side, Handle<Component> main) {
  Object& o = root.addChild("m_obj_roomPanel");
  auto& panel = o.add<obj_roomPanel>();
  panel.m_main = main;
  // Button and badge go under `side`, the dialogs under the panel's own object, so hiding `side`
  // leaves an open dialog alone.
  panel.m_roomBtn = ui::button(side, "onRoomBtn", RoomLayout::kButtonAt, {kTouchSide, kTouchSide}, "", "ui/together",
                               panel.handleAs<Component>(), "onRoomBtn", Style::Icon)
                        .handle();
  buildBadge(panel, side);
  buildInfo(panel, o);
  buildJoin(panel, o);
  return panel;
}

void wireRoomSession(RoomSession& session, obj_roomPanel& panel, obj_tiaraPanel& canvas) {
  // The callback holds handles and tests each one, because session, panel and canvas may go away
  // separately; without the panel the canvas is still updated.
  session.listen(panel.handleAs<Component>(),
                 [s = session.handleAs<RoomSession>(), ui = panel.handleAs<obj_roomPanel>(),
                  c = canvas.handleAs<obj_tiaraPanel>()] {
                   if (!s) return;
                   if (ui) ui->showRoom(obj_roomPanel::viewOf(*s));
                   // Built anew on each change and handed over even when empty, so leaving the
                   // room or losing the connection clears the outlines. Members with nothing
                   // selected are left out.
                   obj_tiaraPanel::OthersSelection others;
                   if (s->state() == RoomSession::State::kIn)
                     for (const RoomSession::Other& o : s->others())
                       if (o.selected) others.emplace_back(o.selected, o.colour);
                   if (c) c->setOthersSelection(std::move(others));
                 });
}
