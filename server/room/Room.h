#pragma once
// One room held in memory (docs/ROOMS.md): its design, the order (`seq`), the members in it and
// what is remembered of every client that joined. Every call runs under the room's own lock, so
// edits from members on different I/O threads take their places in one order, and each frame
// goes to every member in that order. An edit costs its ops' work and one encoded frame shared by
// all members; the database sees the room only through snapshot(), written by RoomRegistry.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/RoomDesign.h"
#include "server/http/HttpServer.h"
#include "server/store/Store.h"

class Room {
 public:
  static constexpr size_t kMaxMembers = 4;
  static constexpr int32_t kMaxMemberNumber = 2047;  // idBase stays within 31 bits
  static constexpr int kIdBaseShift = 20;
  static constexpr size_t kKeptFrames = 64;  // per client, for edits sent again
  static constexpr const char* kColours[] = {"#E5484D", "#3E63DD", "#30A46C", "#F76B15"};

  // The error codes and messages a refused or closed connection is sent.
  static const char* message(std::string_view code);
  static std::shared_ptr<const std::string> errorFrame(std::string_view code);

  // From a stored row; an error when its design or clients do not read.
  static Result<std::unique_ptr<Room>> fromRow(const Store::Room& row, const PartsCatalogue& catalogue);
  Room(std::string code, RoomDesign design, int64_t seq, int64_t lastLeft);

  const std::string& code() const { return code_; }

  // A member's connection, as the room knows it: the room only sends to it and closes it. The
  // room holds it weakly: a connection belongs to the HTTP layer, and ends with it.
  using Peer = std::shared_ptr<WebSocketPeer>;
  struct Joined {
    int32_t member = 0;
    std::string error;  // "full" or "ended" when refused
  };
  // `client` is 32 lowercase hex digits. A client already in the room (a connection that
  // dropped without the server noticing yet) has its old connection closed and its place
  // taken over. `now` is the registry's clock; `endSeconds` when an empty room ends.
  Joined join(const Peer& peer, const std::string& client, int64_t now, int64_t endSeconds);
  // The member leaves, unless another connection has taken its place since.
  void leave(int32_t member, const WebSocketPeer* peer, int64_t now);
  void edit(int32_t member, int64_t n, std::vector<RoomOp> ops);
  void select(int32_t member, int32_t id);

  // Nobody in it and the last member left `endSeconds` before `now` or earlier.
  bool ended(int64_t now, int64_t endSeconds) const;
  // The row to store when it changed since the last snapshot (or `always`): clears the change.
  std::optional<Store::Room> snapshot(int64_t now, bool always);
  // Whether a snapshot is owed: changed, and either a second has passed since the last one or
  // the last member has just left.
  bool owesSnapshot(std::chrono::steady_clock::time_point now) const;
  size_t members() const;
  RoomDesign design() const;

 private:
  struct Client {
    int32_t member = 0;
    int64_t n = 0;  // the last edit applied
    std::string colour;
    std::deque<std::pair<int64_t, std::shared_ptr<const std::string>>> kept;  // (n, frame as sent to it)
  };
  struct Member {
    int32_t member = 0;
    std::string client, colour;
    int32_t sel = 0;
    std::weak_ptr<WebSocketPeer> peer;
    const WebSocketPeer* id = nullptr;  // which connection, once it is gone too
    void send(const std::shared_ptr<const std::string>& frame) const {
      if (auto p = peer.lock()) p->send(frame);
    }
  };
  Member* find(int32_t member);
  void toOthers(int32_t member, const std::shared_ptr<const std::string>& frame);
  std::string freeColour(const std::string& wanted) const;
  std::string clientsText() const;

  mutable std::mutex mutex_;
  const std::string code_;
  RoomDesign design_;
  int64_t seq_ = 0;
  std::map<std::string, Client> clients_;
  int32_t nextMember_ = 1;
  std::vector<Member> members_;
  std::optional<int64_t> lastLeft_;
  bool changed_ = false, leftEmpty_ = false;
  std::chrono::steady_clock::time_point savedAt_{};
};
