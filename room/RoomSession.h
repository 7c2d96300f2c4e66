#pragma once
// One app's place in a room: a design that up to four people edit at once (docs/ROOMS.md).
// create() asks the server for a new room holding the current design, then joins it; join()
// enters a room by its code; leave() goes, leaving the design in the editor (and its
// autosave). While in a room the editor's own changes are sent and the others' are applied
// (RoomMember keeps the confirmed, pending and editor designs); a dropped connection is tried
// again with backoff and nothing of one's own is lost. Failures meant for the person go to the
// message panel, as the gallery's do.
//
// A component on the editor screen, owned by go_Main's part MainRoom; everyone else holds a
// handle and hears of changes through listen().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/panels/obj_msgPanel.h"
#include "editor/obj_backColorPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Task.h"
#include "platform/core/RoomDesign.h"

class RoomMember;
class WebSocket;

class RoomSession : public Component {
 public:
  enum class State { kIdle, kCreating, kConnecting, kIn, kReconnecting };
  // Another member now in the room: its number, its colour and the edit id of the jewel it has
  // selected (0 for none).
  struct Other {
    int32_t member = 0;
    Color colour;
    int32_t selected = 0;
    bool operator==(const Other&) const = default;
  };

  RoomSession();
  ~RoomSession() override;
  const char* typeName() const override { return "RoomSession"; }
  void awake() override;
  void update(float dt) override;
  void onDestroy() override;

  // Posts /room/new with the current design, then joins the room it answers with.
  void create();
  // Joins the room with this code (read case-insensitively, I and L as 1, O as 0); a code that
  // cannot be one says so in the message panel.
  void join(const std::string& code);
  // Leaves the room; the design stays in the editor.
  void leave();

  State state() const { return state_; }
  // The room's code ("" when in none), and its link (<site>/?room=CODE).
  const std::string& code() const { return code_; }
  std::string link() const;
  // This member's colour and number in the room (valid once in it).
  Color myColour() const { return myColour_; }
  int32_t myNumber() const { return me_; }
  std::vector<Other> others() const { return others_; }
  // Nothing of this member's waits to be sent or confirmed (true in no room).
  bool settled() const;
  // Drops the connection as a lost network would (tests): the session reconnects.
  void dropConnection();
  // How many times the editor, told to show the room's design, read back something else (a
  // write the editor lacks): each would be sent back as an edit of this member's. 0 is right.
  int64_t unshown() const { return unshown_; }
  // The member's state (tests and printers read it); null while in no room.
  const RoomMember* member() const { return member_.get(); }

  // `fn` hears every change of the state, code, colour, members or their selections while
  // `owner` lives.
  void listen(const Handle<Component>& owner, std::function<void()> fn);

  // The objects the session drives, set by the screen.
  Handle<obj_tiaraPanel> m_tiaraPanel;
  Handle<obj_backColorPanel> m_backPanel;
  Handle<obj_msgPanel> m_msgPanel;
  // The gallery's base URL (its origin is the rooms' server) and this device's id, which the
  // screen sets from the gallery's settings.
  std::string m_serverBase;
  std::function<std::string()> m_deviceId;
  // The server's origin (scheme, host and port) of a base URL, "" when it has none.
  static std::string originOf(const std::string& baseUrl);

  // The text shown for a code that cannot be a room's.
  static constexpr const char* kBadCodeText = "There is no room with this code.";
  // Reading a code as typed: upper case, I and L as 1, O as 0; "" when it is not six
  // characters of Crockford's base 32.
  static std::string normaliseCode(const std::string& typed);
  // One typed character as a code's character (upper case, I and L as 1, O as 0), or 0 when
  // no code holds it.
  static char codeCharacter(char typed);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  State state_ = State::kIdle;
  std::string code_;
  Color myColour_;
  int32_t me_ = 0;
  int64_t unshown_ = 0;
  std::vector<Other> others_;
  std::unique_ptr<RoomMember> member_;
  std::vector<std::pair<Handle<Component>, std::function<void()>>> listeners_;
  void changed();
  Task makeRoom();
  void enter(const std::string& code, std::optional<RoomDesign> posted);
  void connect();
  void dropped();
  void finish(const std::string& message);
  void handle(const std::vector<std::string>& frames);
  void sendChanges();
  void say(const std::string& text);
};
