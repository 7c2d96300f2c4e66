/*
 * Keeps one shared design in step among its members. join sends a newcomer the whole state and
 * tells the others, edit applies operations, numbers them and sends the result round, and leave
 * starts the clock by which an empty room ends. Member numbers and last edit numbers are kept per
 * client and outlive a connection, so a returning client goes on where it was. Changes mark the
 * room, and snapshot turns the mark into a row for the caller to store.
 */
#include "server/room/Room.h"

#include <algorithm>

namespace {

std::shared_ptr<const std::string> shared(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

void appendInt(int64_t v, std::string& out) { out += std::to_string(v); }

}  // namespace

const char* Room::message(std::string_view code) {
  if (code == "full") return "This room is full: four people are designing in it.";
  if (code == "ended") return "This room has ended.";
  if (code == "unknown") return "There is no room with this code.";
  if (code == "rate") return "Too many tries. Wait a minute and try again.";
  return "The room could not read what this app sent.";
}

std::shared_ptr<const std::string> Room::errorFrame(std::string_view code) {
  Json j = {{"t", "error"}, {"code", std::string(code)}, {"message", message(code)}};
  return shared(j.dump());
}

// Clients are stored as {"id":[member, n]}. Colours and kept frames are not in the row, so after a
// reload an edit sent again is not applied twice, but gets no answer either.
Result<std::unique_ptr<Room>> Room::fromRow(const Store::Room& row, const PartsCatalogue& catalogue) {
  auto design = parseRoomDesign(row.design, catalogue);
  if (!design) return Error{"room " + row.code + ": " + design.error()};
  // A row saved with someone in it has no lastLeft; its room counts as empty since the last save.
  auto room = std::make_unique<Room>(row.code, std::move(design.value()), row.seq, row.lastLeft.value_or(row.savedAt));
  Json clients = Json::parse(row.clients, nullptr, false);
  if (!clients.is_object()) return Error{"room " + row.code + ": its clients do not read"};
  for (const auto& [client, v] : clients.items()) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer())
      return Error{"room " + row.code + ": its clients do not read"};
    Client& c = room->clients_[client];
    c.member = v[0].get<int32_t>();
    c.n = v[1].get<int64_t>();
    // Numbers are not reused: with stored members 1 and 3 the next client gets 4.
    room->nextMember_ = std::max(room->nextMember_, c.member + 1);
  }
  return room;
}

Room::Room(std::string code, RoomDesign design, int64_t seq, int64_t lastLeft)
    : code_(std::move(code)), design_(std::move(design)), seq_(seq), lastLeft_(lastLeft) {}

// The caller holds mutex_; the pointer lasts only until members_ changes.
Room::Member* Room::find(int32_t member) {
  for (Member& m : members_)
    if (m.member == member) return &m;
  return nullptr;
}

void Room::toOthers(int32_t member, const std::shared_ptr<const std::string>& frame) {
  for (Member& m : members_)
    if (m.member != member) m.send(frame);
}

// Keeps the wanted colour if it is free, else takes the first free one. join calls this with at
// most three members left in the room, so one of the four colours is free.
std::string Room::freeColour(const std::string& wanted) const {
  auto held = [&](const std::string& c) {
    return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.colour == c; });
  };
  if (!wanted.empty() && !held(wanted)) return wanted;
  for (const char* c : kColours)
    if (!held(c)) return c;
  return kColours[0];
}

bool Room::ended(int64_t now, int64_t endSeconds) const {
  std::lock_guard lock(mutex_);
  return members_.empty() && lastLeft_ && now - *lastLeft_ >= endSeconds;
}

Room::Joined Room::join(const Peer& peer, const std::string& client, int64_t now, int64_t endSeconds) {
  std::lock_guard lock(mutex_);
  // Looked up before the limits, so a client whose old connection still counts is not refused by a
  // full room.
  auto same = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.client == client; });
  if (same == members_.end()) {
    if (lastLeft_ && members_.empty() && now - *lastLeft_ >= endSeconds) return {0, "ended"};
    if (members_.size() >= kMaxMembers) return {0, "full"};
  }
  auto known = clients_.find(client);
  if (known == clients_.end()) {
    // The numbers run out after 2047 different clients, even if few of them are present.
    if (nextMember_ > kMaxMemberNumber) return {0, "full"};
    known = clients_.emplace(client, Client{nextMember_++, 0, "", {}}).first;
  }
  Client& c = known->second;
  if (same != members_.end()) {
    // The old connection is gone in all but name: close it, and this one takes its place.
    same->send(errorFrame("bad"));
    if (auto old = same->peer.lock()) old->close();
    members_.erase(same);
  }
  // Done after the old entry is erased, so a client taking over its own place can keep its colour.
  c.colour = freeColour(c.colour);
  const bool wasEmpty = members_.empty();

  std::string w = "{\"t\":\"welcome\",\"you\":";
  appendInt(c.member, w);
  w += ",\"colour\":\"" + c.colour + "\",\"idBase\":";
  // Member 3 gets 3 << 20 = 3145728, which gives every member number its own range of 2^20 ids.
  appendInt(int64_t{c.member} << kIdBaseShift, w);
  w += ",\"seq\":";
  appendInt(seq_, w);
  w += ",\"applied\":";
  appendInt(c.n, w);
  w += ",\"design\":";
  writeRoomDesign(design_, w);
  w += ",\"members\":[";
  for (size_t k = 0; k < members_.size(); ++k) {
    const Member& m = members_[k];
    if (k) w += ',';
    w += "{\"m\":";
    appendInt(m.member, w);
    w += ",\"colour\":\"" + m.colour + "\",\"sel\":";
    appendInt(m.sel, w);
    w += '}';
  }
  w += "]}";
  // Sent under the lock and before the newcomer enters members_: its list names just the others,
  // and no edit can fall between this design at seq_ and the frames that follow.
  peer->send(shared(std::move(w)));

  std::string joined = "{\"t\":\"joined\",\"m\":";
  appendInt(c.member, joined);
  joined += ",\"colour\":\"" + c.colour + "\"}";
  toOthers(c.member, shared(std::move(joined)));
  members_.push_back({c.member, client, c.colour, 0, peer, peer.get()});
  if (wasEmpty) {
    lastLeft_.reset();
    changed_ = true;  // the row says someone is in it
  }
  return {c.member, ""};
}

// Matching the connection as well as the number makes a late close of a replaced connection do
// nothing. The pointer is compared, not followed, so it may outlive its object.
void Room::leave(int32_t member, const WebSocketPeer* peer, int64_t now) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(members_.begin(), members_.end(),
                         [&](const Member& m) { return m.member == member && m.id == peer; });
  if (it == members_.end()) return;
  members_.erase(it);
  std::string left = "{\"t\":\"left\",\"m\":";
  appendInt(member, left);
  left += '}';
  toOthers(member, shared(std::move(left)));
  if (members_.empty()) {
    lastLeft_ = now;
    // leftEmpty_ makes the snapshot due at once instead of after the one-second spacing.
    changed_ = leftEmpty_ = true;
  }
}

void Room::edit(int32_t member, int64_t n, std::vector<RoomOp> ops) {
  std::lock_guard lock(mutex_);
  Member* m = find(member);
  if (!m) return;
  Client& c = clients_[m->client];
  // Edit numbers rise per client. If c.n is 7, a second 7 is answered from the kept frames; one no
  // longer kept gets no answer.
  if (n <= c.n) {
    // Sent again after a reconnection: answered as it was applied, not applied twice.
    for (const auto& [keptN, frame] : c.kept)
      if (keptN == n) return m->send(frame);
    return;
  }
  RoomApplied applied = applyRoomOps(design_, std::move(ops));
  ++seq_;
  c.n = n;
  changed_ = true;
  std::string f = "{\"t\":\"edit\",\"seq\":";
  appendInt(seq_, f);
  f += ",\"m\":";
  appendInt(member, f);
  f += ",\"n\":";
  appendInt(n, f);
  f += ",\"ops\":";
  writeRoomOps(applied.ops, f);
  // The others get the frame without refusals. f itself stays unclosed, so the sender's version
  // can be extended from it.
  auto all = shared(f + '}');
  toOthers(member, all);
  std::shared_ptr<const std::string> own = all;
  if (!applied.refused.empty()) {
    f += ",\"refused\":[";
    for (size_t k = 0; k < applied.refused.size(); ++k) {
      if (k) f += ',';
      f += "{\"i\":";
      appendInt(int64_t(applied.refused[k].i), f);
      f += ",\"why\":\"";
      f += applied.refused[k].why;
      f += "\"}";
    }
    own = shared(f + "]}");
  }
  m->send(own);
  c.kept.emplace_back(n, own);
  // Drops the oldest frame, which bounds what a client can cost in memory.
  if (c.kept.size() > kKeptFrames) c.kept.pop_front();
}

void Room::select(int32_t member, int32_t id) {
  std::lock_guard lock(mutex_);
  Member* m = find(member);
  if (!m) return;
  m->sel = id;
  std::string f = "{\"t\":\"sel\",\"m\":";
  appendInt(member, f);
  f += ",\"id\":";
  appendInt(id, f);
  f += '}';
  toOthers(member, shared(std::move(f)));
}

// The caller holds mutex_. Writes the form that fromRow reads, such as {"id":[3,17]}.
std::string Room::clientsText() const {
  std::string out = "{";
  for (const auto& [client, c] : clients_) {
    if (out.size() > 1) out += ',';
    out += '"' + client + "\":[";
    appendInt(c.member, out);
    out += ',';
    appendInt(c.n, out);
    out += ']';
  }
  return out + '}';
}

// Copies the state under the lock, so the caller can write to the database without holding up
// edits. An edit made after the copy sets changed_ again.
std::optional<Store::Room> Room::snapshot(int64_t now, bool always) {
  std::lock_guard lock(mutex_);
  if (!changed_ && !always) return std::nullopt;
  changed_ = leftEmpty_ = false;
  savedAt_ = std::chrono::steady_clock::now();
  Store::Room row;
  row.code = code_;
  row.design = roomDesignText(design_);
  row.clients = clientsText();
  row.seq = seq_;
  row.savedAt = now;
  // No value says that someone is in the room.
  row.lastLeft = members_.empty() ? lastLeft_ : std::nullopt;
  return row;
}

bool Room::owesSnapshot(std::chrono::steady_clock::time_point now) const {
  std::lock_guard lock(mutex_);
  return changed_ && (leftEmpty_ || now - savedAt_ >= std::chrono::seconds(1));
}

size_t Room::members() const {
  std::lock_guard lock(mutex_);
  return members_.size();
}

RoomDesign Room::design() const {
  std::lock_guard lock(mutex_);
  return design_;
}
