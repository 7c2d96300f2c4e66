/*
 * Turns a snapshot of the room session into the badge and the two room panels, and turns button
 * presses into named operations on the editor screen. Data comes in through showRoom(), which
 * keeps the latest View in view_; the buttons read that copy for the link, the code and whether
 * there is a room. Requests go out through callMain(), and their outcome shows when showRoom() is
 * next called. openWhenIn_ ties the two together, from the start request to the moment the room is
 * ready.
 */
#include "app/obj_roomPanel.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "common/util/util.h"
#include "gallery/obj_networkPanel.h"
#include "platform/Engine.h"
#include "platform/Shape.h"

namespace {
constexpr const char* kShareText = "Design a tiara with me in Lumitrove";

// The members' colours, own first, then the others by member number.
std::vector<Color> memberColours(const obj_roomPanel::View& v) {
  // Sorting a copy keeps each dot's colour independent of the order in the list: others 3 and 1
  // give own, 1, 3.
  std::vector<RoomSession::Other> others = v.others;
  std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.member < b.member; });
  std::vector<Color> out{v.mine};
  for (const auto& o : others) out.push_back(o.colour);
  return out;
}

void paintDots(const std::vector<Handle<Object>>& dots, const std::vector<Color>& colours, bool shown) {
  for (size_t i = 0; i < dots.size(); ++i) {
    if (!dots[i]) continue;
    // Dots beyond the last colour are switched off: with four dots and two colours, the last two
    // are hidden.
    const bool on = shown && i < colours.size();
    dots[i]->setActive(on);
    if (on)
      if (auto* s = dots[i]->get<Shape>()) s->fill = colours[i];
  }
}

void setText(const Handle<Text>& t, const std::string& s) {
  if (t) t->setText(s);
}
}  // namespace

obj_roomPanel::View obj_roomPanel::viewOf(const RoomSession& s) {
  // The link is asked for only once there is a code; until then it is empty, which onRoomShare()
  // relies on.
  return {s.state(), s.code(), s.code().empty() ? "" : s.link(), s.myColour(), s.others()};
}

void obj_roomPanel::awake() {
  const std::pair<const char*, void (obj_roomPanel::*)()> ops[] = {
      {"onRoomBtn", &obj_roomPanel::onRoomBtn},         {"openRoomPanel", &obj_roomPanel::openRoomPanel},
      {"hideRoomPanel", &obj_roomPanel::hideRoomPanel}, {"openJoinPanel", &obj_roomPanel::openJoinPanel},
      {"hideJoinPanel", &obj_roomPanel::hideJoinPanel}, {"onRoomStart", &obj_roomPanel::onRoomStart},
      {"onRoomJoin", &obj_roomPanel::onRoomJoin},       {"onRoomCopy", &obj_roomPanel::onRoomCopy},
      {"onRoomShare", &obj_roomPanel::onRoomShare},     {"onRoomLeaveBtn", &obj_roomPanel::onRoomLeaveBtn},
  };
  memberOps(this, ops);
}

void obj_roomPanel::showRoom(const View& v) {
  using S = RoomSession::State;
  // Stored first, because inRoom() and openRoomPanel() below read view_.
  view_ = v;
  const bool in = inRoom();
  ::show(m_badge, in);
  if (!in) {
    ::show(m_roomInfo, false);
    // A request that ended back in kIdle must not open the panel for a room joined later.
    openWhenIn_ = false;
  } else {
    ::show(m_roomJoin, false);
  }
  const char* status = v.state == S::kCreating       ? kCreatingText
                       : v.state == S::kConnecting   ? kJoiningText
                       : v.state == S::kReconnecting ? kReconnectingText
                                                     : "";
  // Until the server has answered there is no code yet: the badge says what is under way.
  setText(m_badgeCode, v.code.empty() ? "······" : v.code);
  setText(m_badgeStatus, status);
  setText(m_infoCode, v.code);
  setText(m_infoLink, v.link);
  setText(m_infoStatus, status);
  const std::vector<Color> colours = memberColours(v);
  // Dots show only in kIn, while the badge itself shows in every state but kIdle.
  const bool settled = v.state == S::kIn;
  paintDots(m_badgeDots, colours, settled);
  paintDots(m_infoDots, colours, settled);
  if (settled && openWhenIn_) {
    // Cleared on first use, so that later changes in the same room don't reopen a panel the user
    // has closed.
    openWhenIn_ = false;
    openRoomPanel();
  }
}

void obj_roomPanel::onRoomBtn() {
  util::showAppXLog("onRoomBtn");
  if (inRoom()) openRoomPanel();
  else openJoinPanel();
}

void obj_roomPanel::openRoomPanel() {
  // This is also an operation callable by name, so it checks for a room itself.
  if (!inRoom()) return;
  ::show(m_roomInfo, true);
}

void obj_roomPanel::hideRoomPanel() { ::show(m_roomInfo, false); }

void obj_roomPanel::openJoinPanel() {
  if (m_field) m_field->setCode("");
  ::show(m_roomJoin, true);
}

void obj_roomPanel::hideJoinPanel() { ::show(m_roomJoin, false); }

void obj_roomPanel::onRoomStart() {
  hideJoinPanel();
  // Set before the call, so that a showRoom() reached from inside it already finds the flag.
  openWhenIn_ = true;
  callMain("onRoomCreate");
}

void obj_roomPanel::onRoomJoin() {
  // Without a field the code is empty and is still passed on; nothing is checked here.
  const std::string code = m_field ? m_field->code() : "";
  hideJoinPanel();
  callMain("onRoomJoin", {code});
}

void obj_roomPanel::onRoomCopy() {
  // The result may come after this panel is gone: the log line needs no panel, but the notice goes
  // through the handle.
  engine().clipboard().copy(view_.link, [self = handleAs<obj_roomPanel>()](const Status& st) {
    if (!st) util::showAppXLog(st.error());
    if (self) self->tell(st ? obj_networkPanel::kLinkCopiedText : obj_networkPanel::kLinkNotCopiedText);
  });
}

void obj_roomPanel::onRoomShare() {
  if (view_.link.empty()) return;
  // The picture is of the design, without this panel over it.
  hideRoomPanel();
  if (m_share) m_share(std::string(kShareText) + ": " + view_.code, view_.link);
}

void obj_roomPanel::onRoomLeaveBtn() {
  hideRoomPanel();
  callMain("onRoomLeave");
}

void obj_roomPanel::callMain(const std::string& op, const OpArgs& args) {
  util::showAppXLog(op);
  // The operation is looked up by name at each call. An unknown name stops a build with asserts
  // on; with NDEBUG the press does nothing.
  const Component::Op* fn = m_main ? m_main->findOp(op) : nullptr;
  assert(fn && "the editor screen names the room's operations (go_Main: onRoomCreate, onRoomJoin, onRoomLeave)");
  if (fn) (*fn)(args);
}

void obj_roomPanel::tell(const std::string& text) {
  // The message panel is used only when there is no notice.
  if (m_notice) m_notice->openNotice(text, {});
  else if (m_msgPanel) m_msgPanel->openPanl(text);
}
