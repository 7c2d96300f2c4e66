/*
 * Connects WebSocket members to the rooms held in memory and moves rooms between memory and the
 * store. open gives every connection a handler, whose first frame must be a join; the handler gets
 * the room at once if it is held, or queues until the registry's thread has loaded it. That thread
 * also saves changed rooms and drops ended ones, so slow reads and writes stay off the I/O
 * threads. Locks are taken in the order connection, registry, room.
 */
#include "server/room/RoomRegistry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "server/room/RoomCode.h"

namespace {
// A connection may send 60 frames at once and 30 a second after that.
constexpr double kFramesPerSecond = 30, kFrameBurst = 60;
constexpr size_t kClientHexDigits = 32;
// A row left with someone in it (its server stopped without saying they left) is removed once
// nobody has saved it for this long.
constexpr int64_t kAbandonedSeconds = int64_t{30} * 86400;
constexpr size_t kMaxFailureKeys = 100000;

// Folds upper case to lower, so one client has one key however it writes its id.
std::optional<std::string> clientId(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  std::string id = v.get<std::string>();
  if (id.size() != kClientHexDigits) return std::nullopt;
  for (char& c : id) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return id;
}

std::optional<int64_t> integerIn(const Json& j, const char* key, int64_t lo, int64_t hi) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  // Checked as unsigned first: a number above INT64_MAX would turn negative in the conversion
  // below. hi must not be negative.
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(hi)) return std::nullopt;
  const int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) return std::nullopt;
  return v;
}
}  // namespace

// One member's connection: its frames in order, under its own lock (taken before the room's).
class RoomConnection : public std::enable_shared_from_this<RoomConnection> {
 public:
  RoomConnection(RoomRegistry& registry, const std::shared_ptr<WebSocketPeer>& peer, std::string code)
      : registry_(registry),
        peer_(peer),
        id_(peer.get()),
        address_(peer->client()),
        code_(std::move(code)),
        at_(std::chrono::steady_clock::now()) {}

  // A token is paid before queueing too, so frames sent while the room loads are limited like
  // others.
  void message(std::string text) {
    std::lock_guard lock(mutex_);
    if (state_ == State::kDone) return;
    if (!takeToken()) return fail("rate");
    if (state_ == State::kJoining) return pending_.push_back(std::move(text));
    handle(text);
  }

  // After this, late frames and a load that finishes later find kDone and do nothing.
  void closed() {
    std::lock_guard lock(mutex_);
    leave();
    state_ = State::kDone;
  }

  // The room a queued join was waiting for (or why there is none); on the registry's thread.
  void loaded(const RoomRegistry::Entry& entry) {
    std::lock_guard lock(mutex_);
    if (state_ == State::kJoining) enter(entry);
  }

 private:
  enum class State { kNew, kJoining, kIn, kDone };

  bool takeToken() {
    const auto now = std::chrono::steady_clock::now();
    // Half a second of quiet earns 15 tokens, up to the cap of 60.
    tokens_ = std::min(kFrameBurst, tokens_ + std::chrono::duration<double>(now - at_).count() * kFramesPerSecond);
    at_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

  // Called with mutex_ held and in state kNew or kIn; frames in kJoining wait in pending_. So
  // room_ is set whenever an edit or a selection gets this far.
  void handle(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("t") || !j["t"].is_string()) return fail("bad");
    const std::string& t = j["t"].get_ref<const std::string&>();
    if (state_ == State::kNew) {
      if (t != "join") return fail("bad");
      auto client = clientId(j.contains("client") ? j["client"] : Json());
      if (!client || !integerIn(j, "seq", 0, INT64_MAX)) return fail("bad");
      client_ = *client;
      if (!registry_.mayJoin(address_)) return fail("rate");
      auto code = readRoomCode(code_);
      if (!code) {
        // A malformed code counts as a failed try, the same as a code without a room.
        registry_.failedJoin(address_);
        return fail("unknown");
      }
      // Set before the lock is released, since find may queue this connection: message then holds
      // frames back, and loaded acts in this state alone.
      state_ = State::kJoining;
      if (auto entry = registry_.find(*code, shared_from_this())) enter(*entry);
      return;
    }
    if (t == "edit") {
      auto n = integerIn(j, "n", 1, INT64_MAX);
      if (!n || !j.contains("ops")) return fail("bad");
      auto ops = readRoomOps(j["ops"], registry_.catalogue());
      if (!ops) return fail("bad");
      return room_->edit(member_, *n, std::move(ops.value()));
    }
    if (t == "sel") {
      auto id = integerIn(j, "id", 0, INT32_MAX);
      if (!id) return fail("bad");
      return room_->select(member_, static_cast<int32_t>(*id));
    }
    if (t == "join") return fail("bad");  // only the first frame joins
    // A frame type this server does not know is ignored, as unknown members are.
  }

  // Ends the joining state, with mutex_ held: the member is in, or the connection is done.
  void enter(const RoomRegistry::Entry& entry) {
    auto peer = peer_.lock();
    if (!peer) {  // the connection has ended
      state_ = State::kDone;
      return;
    }
    if (!entry.room) {
      if (entry.error.empty()) {  // the store did not answer: the app tries again
        state_ = State::kDone;
        return peer->close();
      }
      registry_.failedJoin(address_);
      return fail(entry.error.c_str());
    }
    Room::Joined joined = entry.room->join(peer, client_, registry_.now(), registry_.config().roomEndSeconds);
    if (!joined.error.empty()) {
      // "ended" costs a try, as an unknown code does; "full" does not, because the code was right.
      if (joined.error == "ended") registry_.failedJoin(address_);
      return fail(joined.error.c_str());
    }
    room_ = entry.room;
    member_ = joined.member;
    state_ = State::kIn;
    // The early frames run in the order they came. One of them may fail the connection, so the
    // state is tested before each.
    std::vector<std::string> early = std::move(pending_);
    pending_.clear();
    for (const std::string& text : early)
      if (state_ == State::kIn) handle(text);
  }

  // The error frame goes out before the close. leave must run before the state changes, as it acts
  // only in kIn.
  void fail(const char* code) {
    if (auto peer = peer_.lock()) {
      peer->send(Room::errorFrame(code));
      peer->close();
    }
    leave();
    state_ = State::kDone;
  }

  void leave() {
    // id_ tells the room which connection leaves, so a place already taken over by a newer one
    // stays.
    if (state_ == State::kIn && room_) room_->leave(member_, id_, registry_.now());
    room_.reset();
  }

  // Used by nearly every step here, so the registry must outlive the handlers that open returns.
  RoomRegistry& registry_;
  // Weakly: the connection holds this handler, and ends with the HTTP layer.
  const std::weak_ptr<WebSocketPeer> peer_;
  const WebSocketPeer* const id_;
  const std::string address_;  // the client's, for the join limits
  const std::string code_;     // as the path has it
  std::mutex mutex_;
  State state_ = State::kNew;
  std::vector<std::string> pending_;  // frames that came while the room was loading
  std::string client_;
  std::shared_ptr<Room> room_;
  int32_t member_ = 0;
  double tokens_ = kFrameBurst;
  std::chrono::steady_clock::time_point at_;
};

// The limits per minute are shared out among the servers: 10 failed joins on 4 servers give a
// burst of 3 (2.5 rounded up) and about 0.04 tokens a second. work() may run at once, so the
// members it uses must be initialised before thread_.
RoomRegistry::RoomRegistry(const ServerConfig& config, Store& store, const PartsCatalogue& catalogue, Clock clock,
                           Log log)
    : config_(config),
      store_(store),
      catalogue_(catalogue),
      clock_(std::move(clock)),
      log_(std::move(log)),
      joinBurst_(std::ceil(double(config.failedJoinsPerMinute) / config.servers)),
      joinPerSecond_(double(config.failedJoinsPerMinute) / 60.0 / config.servers),
      made_(int64_t(std::ceil(double(config.roomsPerMinute) / config.servers)),
            double(config.roomsPerMinute) / 60.0 / config.servers),
      thread_([this] { work(); }) {}

// The join waits until the thread has served the queued loads and made one last full save.
RoomRegistry::~RoomRegistry() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// "/room/ABC/ws" gives "ABC"; an empty code or one with a slash is no room path. The code's form
// is checked later, at the join frame, so that the app gets an error it can show.
std::optional<WebSocketEvents> RoomRegistry::open(const HttpRequest& request,
                                                  const std::shared_ptr<WebSocketPeer>& peer) {
  // /room/CODE/ws
  static constexpr std::string_view kPrefix = "/room/", kSuffix = "/ws";
  const std::string& path = request.path;
  if (path.size() <= kPrefix.size() + kSuffix.size() || path.compare(0, kPrefix.size(), kPrefix) != 0 ||
      path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::nullopt;
  std::string code = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
  if (code.find('/') != std::string::npos) return std::nullopt;
  auto connection = std::make_shared<RoomConnection>(*this, peer, std::move(code));
  return WebSocketEvents{[connection](std::string text) { connection->message(std::move(text)); },
                         [connection] { connection->closed(); }};
}

RoomRegistry::Made RoomRegistry::create(const std::string& designText, const std::string& client) {
  const int64_t now = clock_();
  if (made_.take(client, now) > 0)
    return {"", "Too many rooms were made from here. Wait a minute and try again.", true};
  auto design = parseRoomDesign(designText, catalogue_);
  if (!design) return {"", "This design could not be shared: " + design.error() + ".", false};
  Store::Room row;
  // Written anew from the parsed design, in the form that later snapshots use.
  row.design = roomDesignText(design.value());
  row.clients = "{}";
  row.createdAt = row.savedAt = now;
  // Nobody is in it yet, so the time until it ends runs from now.
  row.lastLeft = now;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto code = roomcode::make();
    if (!code) break;
    row.code = code.value();
    auto inserted = store_.insertRoom(row);
    if (!inserted) {
      log_("making a room: " + inserted.error());
      break;
    }
    // A false result tries another code, up to eight in all; an error stops at once.
    if (inserted.value()) return {row.code, "", false};
  }
  return {"", "The room could not be made just now. Try again in a moment.", false};
}

// The caller holds mutex_. With 2 tokens, 0.1 a second and 10 seconds gone there are 3, never
// above the burst. A clock that steps back adds nothing.
double RoomRegistry::refilled(const Failures& f, int64_t now) const {
  return std::min(joinBurst_, f.tokens + double(std::max<int64_t>(0, now - f.at)) * joinPerSecond_);
}

// Looks without taking a token; only failedJoin takes one. A client without an entry has a full
// bucket.
bool RoomRegistry::mayJoin(const std::string& client) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(client);
  return it == failures_.end() || refilled(it->second, clock_()) >= 1;
}

void RoomRegistry::failedJoin(const std::string& client) {
  std::lock_guard lock(mutex_);
  const int64_t now = clock_();
  // A bucket that has refilled says the same as no entry, so dropping it loses nothing.
  if (failures_.size() >= kMaxFailureKeys)
    std::erase_if(failures_, [&](const auto& kv) { return refilled(kv.second, now) >= joinBurst_; });
  // A new client starts with a full bucket and pays for this failure just below.
  auto [it, fresh] = failures_.try_emplace(client, Failures{joinBurst_, now});
  Failures& f = it->second;
  f.tokens = std::max(0.0, refilled(f, now) - 1);
  f.at = now;
}

// Joins for the same code wait in one list and share one load. The list holds them weakly, so a
// connection that closes meanwhile is not kept alive.
std::optional<RoomRegistry::Entry> RoomRegistry::find(const std::string& code,
                                                      const std::shared_ptr<RoomConnection>& waiting) {
  std::lock_guard lock(mutex_);
  if (auto it = rooms_.find(code); it != rooms_.end()) return Entry{it->second, ""};
  loads_[code].push_back(waiting);
  wake_.notify_all();
  return std::nullopt;
}

// Runs on the registry's thread without mutex_ during the read. An entry with neither room nor
// error means that the store failed, which closes the connection without counting a failed join.
void RoomRegistry::load(const std::string& code, const std::vector<std::weak_ptr<RoomConnection>>& waiting) {
  Entry entry;
  auto row = store_.findRoom(code);
  if (!row) {
    log_("loading a room: " + row.error());
  } else if (!row.value()) {
    entry.error = "unknown";
  } else if (auto room = Room::fromRow(*row.value(), catalogue_); !room) {
    log_("loading a room: " + room.error());
    entry.error = "unknown";
  } else {
    std::lock_guard lock(mutex_);
    auto& held = rooms_[code];
    // A join that queued while the same code was loading causes a second load. The room already
    // held wins; two copies would split the edits between them.
    if (!held) held = std::move(room.value());
    entry.room = held;
  }
  // Done without mutex_: loaded takes the connection's lock, and a connection holding that lock
  // calls into the registry, so the opposite order could deadlock.
  for (auto& w : waiting)
    if (auto c = w.lock()) c->loaded(entry);
}

void RoomRegistry::saveDue(bool all) {
  std::vector<std::shared_ptr<Room>> rooms;
  {
    std::lock_guard lock(mutex_);
    rooms.reserve(rooms_.size());
    // Copied so that the database writes below run without the registry's lock.
    for (auto& [code, room] : rooms_) rooms.push_back(room);
  }
  // The steady clock spaces the saves; the registry's clock gives the stored times.
  const auto steady = std::chrono::steady_clock::now();
  const int64_t now = clock_();
  for (auto& room : rooms) {
    if (all || room->owesSnapshot(steady))
      if (auto row = room->snapshot(now, false))
        if (Status saved = store_.saveRoom(*row); !saved) log_("saving room " + room->code() + ": " + saved.error());
    if (room->ended(now, config_.roomEndSeconds)) {
      std::lock_guard lock(mutex_);
      // Erased only if the code still leads to this same room.
      if (auto it = rooms_.find(room->code()); it != rooms_.end() && it->second == room) rooms_.erase(it);
    }
  }
}

void RoomRegistry::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Wakes at least every 200 ms to look for due saves, and at once for a load, a flush or the
    // stop.
    wake_.wait_for(lock, std::chrono::milliseconds(200),
                   [this] { return stopping_ || !loads_.empty() || flushes_ != flushed_; });
    if (!loads_.empty()) {
      // Taken out before unlocking, so later joins for this code start a new list. Loads go before
      // saves because people are waiting for them.
      auto node = loads_.extract(loads_.begin());
      lock.unlock();
      load(node.key(), node.mapped());
      lock.lock();
      continue;
    }
    // Read before the save: a flush asked for during it gets a higher number and so another pass.
    // A stop that comes during it likewise gets its own full pass, since last is already fixed.
    const int target = flushes_;
    const bool all = stopping_ || target != flushed_;
    const bool last = stopping_;
    lock.unlock();
    saveDue(all);
    lock.lock();
    flushed_ = target;
    flushDone_.notify_all();
    if (last) return;
  }
}

// Waits for a full pass that began after the call. Calling it on the registry's own thread would
// wait forever, as that thread does the saving.
void RoomRegistry::flush() {
  std::unique_lock lock(mutex_);
  const int target = ++flushes_;
  wake_.notify_all();
  flushDone_.wait(lock, [&] { return flushed_ >= target || stopping_; });
}

void RoomRegistry::purge() {
  const int64_t now = clock_();
  auto removed = store_.removeEndedRooms(now - config_.roomEndSeconds, now - kAbandonedSeconds);
  if (!removed) log_("removing ended rooms: " + removed.error());
}

size_t RoomRegistry::roomsHeld() const {
  std::lock_guard lock(mutex_);
  return rooms_.size();
}

// Sees only rooms in memory and loads none. It takes the room's lock while holding the registry's,
// so a room must not call the registry under its own lock.
std::optional<RoomDesign> RoomRegistry::heldDesign(const std::string& code) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(code);
  if (it == rooms_.end()) return std::nullopt;
  return it->second->design();
}
