#pragma once
// What a person sees of designing together: the "Design together" button's way in (start a
// room, or join one by its code), the badge shown while in a room (the code in large type, a
// dot in each member's colour, "Reconnecting…" while away; a tap opens the room's panel) and
// the room's panel (the code, the link, "Copy link", "Share", "Leave room").
//
// It shows what the session says (showRoom(), on every change the session tells of) and reaches
// the session only through the editor screen's operations by name: onRoomCreate, onRoomJoin
// CODE, onRoomLeave. Refusals and failures are the session's to tell, in the message panel.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/RoomCodeField.h"
#include "common/panels/obj_msgPanel.h"
#include "common/panels/obj_undoNotice.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "room/RoomSession.h"

class obj_roomPanel : public Component {
 public:
  // The session as the panels show it.
  struct View {
    RoomSession::State state = RoomSession::State::kIdle;
    std::string code, link;
    Color mine;
    std::vector<RoomSession::Other> others;
  };
  static View viewOf(const RoomSession& s);
  static constexpr int kMaxMembers = 4;
  static constexpr const char* kReconnectingText = "Reconnecting…";
  static constexpr const char* kCreatingText = "Making the room…";
  static constexpr const char* kJoiningText = "Joining…";

  const char* typeName() const override { return "obj_roomPanel"; }
  void awake() override;

  void showRoom(const View& v);
  const View& view() const { return view_; }
  bool inRoom() const { return view_.state != RoomSession::State::kIdle; }

  // The "Design together" button: the room's panel while in one, otherwise the way in.
  void onRoomBtn();
  void openRoomPanel();
  void hideRoomPanel();
  void openJoinPanel();
  void hideJoinPanel();
  // The way in's buttons: a new room with this design, or the room of the typed code.
  void onRoomStart();
  void onRoomJoin();
  // The room's panel's buttons.
  void onRoomCopy();
  void onRoomShare();
  void onRoomLeaveBtn();

  // The editor screen, whose operations reach the session.
  Handle<Component> m_main;
  // Hands the link to the share sheet as the app shares (a picture of the design with it).
  std::function<void(const std::string& text, const std::string& link)> m_share;
  Handle<obj_undoNotice> m_notice;
  Handle<obj_msgPanel> m_msgPanel;

  Handle<Object> m_roomBtn, m_badge, m_roomInfo, m_roomJoin;
  Handle<Text> m_badgeCode, m_badgeStatus, m_infoCode, m_infoLink, m_infoStatus;
  Handle<RoomCodeField> m_field;
  // A dot per member, own first: in the badge and in the panel.
  std::vector<Handle<Object>> m_badgeDots, m_infoDots;

 private:
  void callMain(const std::string& op, const OpArgs& args = {});
  void tell(const std::string& text);
  View view_;
  bool openWhenIn_ = false;  // a room just asked for: its panel opens once in it
};
