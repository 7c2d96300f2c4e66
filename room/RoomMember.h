#pragma once
// What one member of a room keeps (docs/ROOMS.md, "What a member does"), without a transport
// or an editor: the room's design as the order says (`confirmed`), its own edits sent and not
// yet seen in the order (`pending`), and what the editor should show. It reads the frames the
// server sends and writes the frames to send; RoomSession carries them and keeps the editor in
// step with it.
//
// The editor's own changes are found by comparing the editor's design with `confirmed` with
// `pending` on top (expected()); what differs is sent as one edit. When the order moves on
// (another member's edit, an own edit coming back, a welcome after a reconnection) the editor
// is rebased: the new expected design with the editor's unsent changes on top, so a field that
// an own pending or unsent edit changes keeps the own value, and a deletion always applies.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/PartsCatalogue.h"
#include "platform/core/RoomDesign.h"

// The ops that turn `from` into `to`: the base, its colours and the background where they
// differ, deletions, the changed fields of the jewels in both, additions in `to`'s drawing
// order, and an order op when the drawing order still differs. Floats compare bit for bit.
std::vector<RoomOp> roomDiff(const RoomDesign& from, const RoomDesign& to);
// Bit-for-bit equality (so -0 and 0 differ, as their text does).
bool sameRoomDesign(const RoomDesign& a, const RoomDesign& b);

class RoomMember {
 public:
  struct Member {
    int32_t m = 0;
    std::string colour;  // "#RRGGBB"
    int32_t sel = 0;
    bool operator==(const Member&) const = default;
  };
  // What a batch of frames came to.
  struct Received {
    bool welcomed = false;       // a welcome arrived (the first or one after a reconnection)
    bool editorChanged = false;  // `editor` was rewritten
    bool othersChanged = false;  // someone came, went or selected
    int refusedFull = 0;         // own additions the room refused because it holds 100 jewels
    // An error frame's code and message: the room refused this member and closes.
    std::string errorCode, errorMessage;
    // A frame this app could not read, and why: the connection should be dropped and joined
    // again, so that the next welcome sets the state right.
    std::string unreadable;
    std::vector<std::string> send;  // frames to send now (own edits sent again after a welcome)
  };

  // `client` names this member across reconnections (32 hex digits). `posted` is the design
  // this app gave the room when it made it: changes made in the editor after it are kept
  // through the first welcome; without it the first welcome's design replaces the editor's.
  RoomMember(std::string client, const PartsCatalogue& catalogue, std::optional<RoomDesign> posted = std::nullopt);

  // The first frame of every connection.
  std::string joinFrame() const;
  // Reads frames in arrival order. `editor` is the editor's design now; when the order moved
  // on it becomes what the editor should show (editorChanged).
  Received receive(const std::vector<std::string>& frames, RoomDesign& editor);
  // The edit frame that brings the room to `editor`, or "" when nothing differs or the member
  // is not in the room (the change then waits for the next welcome).
  std::string edit(const RoomDesign& editor);
  // A selection frame for jewel `id` (0: none), or "" when the room already has it.
  std::string select(int32_t id);
  // Whether the room has this selection already.
  bool selectionSent(int32_t id) const { return id == sentSel_; }
  // The connection is gone: nothing is sent until the next welcome.
  void disconnected();

  bool in() const { return in_; }
  bool welcomedOnce() const { return welcomedOnce_; }
  // Nothing pending, and the editor holds no unsent change.
  bool settled(const RoomDesign& editor) const { return pending_.empty() && sameRoomDesign(expected(), editor); }
  const RoomDesign& confirmed() const { return confirmed_; }
  // `confirmed` with the pending edits on top.
  RoomDesign expected() const;
  size_t pendingCount() const { return pending_.size(); }
  int64_t seq() const { return seq_; }
  // The number of this member's edits sent so far, and the last of them the room confirmed.
  int64_t sentEdits() const { return lastN_; }
  int64_t confirmedEdits() const { return confirmedN_; }
  int32_t me() const { return me_; }
  int32_t idBase() const { return idBase_; }
  const std::string& colour() const { return colour_; }
  const std::vector<Member>& others() const { return others_; }

 private:
  struct Pending {
    int64_t n = 0;
    std::vector<RoomOp> ops;
    std::string frame;
  };
  // Reads one frame into the state; false with a reason when it cannot be read.
  bool read(const std::string& text, Received& out);
  std::string client_;
  const PartsCatalogue& catalogue_;
  std::optional<RoomDesign> posted_;
  RoomDesign confirmed_;
  std::deque<Pending> pending_;
  bool in_ = false, welcomedOnce_ = false;
  int64_t seq_ = 0, lastN_ = 0, confirmedN_ = 0;
  int32_t me_ = 0, idBase_ = 0;
  std::string colour_;
  std::vector<Member> others_;
  int32_t sentSel_ = 0;
};
