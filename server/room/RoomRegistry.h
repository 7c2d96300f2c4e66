#pragma once
// The rooms this server holds, and the WebSocket connections of their members (docs/ROOMS.md).
// A connection's frames are read on its I/O thread: a join of a room held here, an edit and a
// selection are answered there, with no database work. A join of a room not held here is loaded
// from the store, and every snapshot is written, on the registry's own thread: a changed room at
// most once a second, and at once when its last member leaves. A room nobody has been in for
// roomEndSeconds ends: its memory goes, and its row stays (so a late join hears "ended") until
// purge() removes it.
//
// Limits: each connection 30 frames a second on average with bursts of 60; joins that name no
// open room 10 a minute per client address (past that every join from there is refused, so a
// right guess gains nothing); rooms made 10 a minute per client address. The address figures
// are the whole gallery's: each of `servers` servers keeps 1/servers of them.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/core/PartsCatalogue.h"
#include "server/base/ServerConfig.h"
#include "server/http/HttpServer.h"
#include "server/http/RateLimiter.h"
#include "server/room/Room.h"
#include "server/store/Store.h"

class RoomConnection;

class RoomRegistry {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds
  using Log = std::function<void(const std::string&)>;
  RoomRegistry(const ServerConfig& config, Store& store, const PartsCatalogue& catalogue, Clock clock, Log log);
  // Writes every changed room's snapshot and stops the thread.
  ~RoomRegistry();
  RoomRegistry(const RoomRegistry&) = delete;
  RoomRegistry& operator=(const RoomRegistry&) = delete;

  // GET /room/CODE/ws as a WebSocket route (`prefix` "/room/"). Runs on the I/O thread.
  std::optional<WebSocketEvents> open(const HttpRequest& request, const std::shared_ptr<WebSocketPeer>& peer);

  // POST /room/new, once the caller's device is known: stores a room for the design (JSON
  // text) and returns its code, or a message for the user. Runs on a handler thread.
  struct Made {
    std::string code;
    std::string message;  // empty when made
    bool limited = false;
  };
  Made create(const std::string& designText, const std::string& client);

  // Removes the rows of rooms that ended (for the purge timer).
  void purge();
  // Writes every changed snapshot now and waits for it; for tests and the end of serving.
  void flush();
  size_t roomsHeld() const;
  // The design of a room held here; for tests.
  std::optional<RoomDesign> heldDesign(const std::string& code) const;

  // For RoomConnection.
  struct Entry {
    std::shared_ptr<Room> room;
    std::string error;
  };
  // The room by code if held here; otherwise nothing, and the load is queued: the connection
  // hears of it through RoomConnection::loaded.
  std::optional<Entry> find(const std::string& code, const std::shared_ptr<RoomConnection>& waiting);
  // Whether the address may try a join now, and the count of one that named no open room.
  bool mayJoin(const std::string& client);
  void failedJoin(const std::string& client);
  int64_t now() const { return clock_(); }
  const ServerConfig& config() const { return config_; }
  const PartsCatalogue& catalogue() const { return catalogue_; }

 private:
  void work();
  void saveDue(bool all);
  void load(const std::string& code, const std::vector<std::weak_ptr<RoomConnection>>& waiting);

  const ServerConfig& config_;
  Store& store_;
  const PartsCatalogue& catalogue_;
  Clock clock_;
  Log log_;
  // Each server keeps its share (1/servers) of the limits, as the gallery's do.
  const double joinBurst_, joinPerSecond_;
  RateLimiter made_;

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Room>> rooms_;
  // Loads queued, by code, with the connections waiting for each.
  std::map<std::string, std::vector<std::weak_ptr<RoomConnection>>> loads_;
  struct Failures {
    double tokens = 0;
    int64_t at = 0;
  };
  std::unordered_map<std::string, Failures> failures_;
  double refilled(const Failures& f, int64_t now) const;
  bool stopping_ = false;
  int flushes_ = 0, flushed_ = 0;
  std::condition_variable wake_, flushDone_;
  std::thread thread_;
};
