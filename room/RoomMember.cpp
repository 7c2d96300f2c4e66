/*
 * Keeps one member's view of a shared design in step with the numbered edits the server sends. An
 * outgoing edit is the difference between the expected design and the editor's; it waits in the
 * pending queue until the room's answer or a welcome shows that it was taken. Incoming frames
 * change the confirmed design, and the editor's unsent changes are then measured against the old
 * expectation and replayed on the new one. Nothing here touches a socket: the caller must send
 * each frame it is handed, since the state already counts it as sent.
 */
#include "room/RoomMember.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/core/Json.h"

namespace {
// NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared, -0 included
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const RoomColour& a, const RoomColour& b) {
  return same(a[0], b[0]) && same(a[1], b[1]) && same(a[2], b[2]) && same(a[3], b[3]);
}
// Part and colour type make up a jewel's identity beside its id; the Set op built in roomDiff has
// no field for either.
bool samePart(const RoomJewel& a, const RoomJewel& b) { return a.part == b.part && a.ct == b.ct; }
bool sameJewel(const RoomJewel& a, const RoomJewel& b) {
  return a.id == b.id && samePart(a, b) && same(a.s, b.s) && same(a.x, b.x) && same(a.y, b.y) && same(a.r, b.r) &&
         same(a.c1, b.c1) && same(a.c2, b.c2);
}

// The pointers lead into `d`, which must outlive the map; of jewels with the same id the last one
// wins.
std::unordered_map<int32_t, const RoomJewel*> byId(const RoomDesign& d) {
  std::unordered_map<int32_t, const RoomJewel*> m;
  m.reserve(d.jewels.size());
  for (const RoomJewel& j : d.jewels) m[j.id] = &j;
  return m;
}

std::string opsText(const std::vector<RoomOp>& ops) {
  std::string s;
  writeRoomOps(ops, s);
  return s;
}

// A whole number member of a frame, or nullopt when it is missing or not one.
std::optional<int64_t> integer(const Json& j, const char* key) {
  // A number written with a fraction, such as 1.0, is not taken as whole.
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}
// A missing member and one that is not a string both read as "", so callers cannot tell them from
// an empty text.
std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

bool sameRoomDesign(const RoomDesign& a, const RoomDesign& b) {
  if (a.base.id != b.base.id || a.base.ct != b.base.ct || !same(a.base.c1, b.base.c1) || !same(a.base.c2, b.base.c2) ||
      !same(a.base.c3, b.base.c3))
    return false;
  if (!same(a.back.colour, b.back.colour) || !same(a.back.pattern, b.back.pattern) ||
      a.back.patternID != b.back.patternID)
    return false;
  // The jewels are compared in sequence, so the same jewels in another drawing order make a
  // different design.
  return std::equal(a.jewels.begin(), a.jewels.end(), b.jewels.begin(), b.jewels.end(), sameJewel);
}

// `order` follows the drawing order that the ops produce on the way. From 1, 2, 3 to 1, 3, 4 it
// holds 1, 3 after the deletion and 1, 3, 4 after the addition, which is what is wanted, so no
// Order op follows. Towards 3, 1, 4 it would still end as 1, 3, 4, and one does.
std::vector<RoomOp> roomDiff(const RoomDesign& from, const RoomDesign& to) {
  std::vector<RoomOp> ops;
  if (from.base.id != to.base.id || from.base.ct != to.base.ct) ops.push_back(roomop::Base{to.base.id, to.base.ct});
  const RoomColour* fromColours[] = {&from.base.c1, &from.base.c2, &from.base.c3};
  const RoomColour* toColours[] = {&to.base.c1, &to.base.c2, &to.base.c3};
  for (int w = 0; w < 3; ++w)
    if (!same(*fromColours[w], *toColours[w])) ops.push_back(roomop::BaseColour{w + 1, *toColours[w]});
  roomop::Back back;
  if (!same(from.back.colour, to.back.colour)) back.colour = to.back.colour;
  if (!same(from.back.pattern, to.back.pattern)) back.pattern = to.back.pattern;
  if (from.back.patternID != to.back.patternID) back.patternID = to.back.patternID;
  if (back.colour || back.pattern || back.patternID) ops.push_back(back);

  const auto fromIds = byId(from), toIds = byId(to);
  // A jewel whose part changed under the same id is a new jewel.
  auto kept = [&](const RoomJewel& j, const std::unordered_map<int32_t, const RoomJewel*>& other) {
    auto it = other.find(j.id);
    return it != other.end() && samePart(*it->second, j);
  };
  // Deletions come before additions so that a replaced jewel's id is free again, and so that
  // swapping a jewel in a room of 100 does not ask for a 101st.
  for (const RoomJewel& j : from.jewels)
    if (!kept(j, toIds)) ops.push_back(roomop::Del{j.id});
  std::vector<int32_t> order;
  for (const RoomJewel& j : from.jewels)
    if (kept(j, toIds)) order.push_back(j.id);
  for (const RoomJewel& j : to.jewels) {
    if (!kept(j, fromIds)) continue;
    const RoomJewel& f = *fromIds.at(j.id);
    // Just the fields that differ are set, so one member can move a jewel while another tints it
    // and neither undoes the other's change.
    roomop::Set set;
    set.id = j.id;
    if (!same(f.x, j.x)) set.x = j.x;
    if (!same(f.y, j.y)) set.y = j.y;
    if (!same(f.s, j.s)) set.s = j.s;
    if (!same(f.r, j.r)) set.r = j.r;
    if (!same(f.c1, j.c1)) set.c1 = j.c1;
    if (!same(f.c2, j.c2)) set.c2 = j.c2;
    if (set.x || set.y || set.s || set.r || set.c1 || set.c2) ops.push_back(set);
  }
  for (const RoomJewel& j : to.jewels)
    if (!kept(j, fromIds)) {
      ops.push_back(roomop::Add{j});
      order.push_back(j.id);
    }
  std::vector<int32_t> wanted;
  wanted.reserve(to.jewels.size());
  for (const RoomJewel& j : to.jewels) wanted.push_back(j.id);
  if (order != wanted) ops.push_back(roomop::Order{wanted});
  return ops;
}

// The catalogue is held by reference and must outlive the member.
RoomMember::RoomMember(std::string client, const PartsCatalogue& catalogue, std::optional<RoomDesign> posted)
    : client_(std::move(client)), catalogue_(catalogue), posted_(std::move(posted)) {}

// The seq is 0 until the first welcome, and afterwards the last place in the order this member has
// reached.
std::string RoomMember::joinFrame() const { return Json{{"t", "join"}, {"client", client_}, {"seq", seq_}}.dump(); }

// Rebuilt on each call by replaying the pending ops, oldest first, on a copy of the confirmed
// design.
RoomDesign RoomMember::expected() const {
  RoomDesign d = confirmed_;
  for (const Pending& p : pending_) applyRoomOps(d, p.ops);
  return d;
}

// The pending edits and the confirmed design stay, so the next welcome can settle which edits
// still have to go out.
void RoomMember::disconnected() { in_ = false; }

std::string RoomMember::edit(const RoomDesign& editor) {
  if (!in_) return "";
  // Measuring from the expected design keeps changes that are already pending from being sent
  // twice.
  std::vector<RoomOp> ops = roomDiff(expected(), editor);
  if (ops.empty()) return "";
  Pending p;
  p.n = ++lastN_;
  // The text is made before the ops are moved away, and is kept so that a second sending carries
  // the same number and the same ops.
  p.frame = "{\"t\":\"edit\",\"n\":" + std::to_string(p.n) + ",\"ops\":" + opsText(ops) + "}";
  p.ops = std::move(ops);
  pending_.push_back(std::move(p));
  return pending_.back().frame;
}

std::string RoomMember::select(int32_t id) {
  if (!in_ || id == sentSel_) return "";
  // Recorded as sent at once, so a frame that the caller drops is not offered again for the same
  // id.
  sentSel_ = id;
  return Json{{"t", "sel"}, {"id", id}}.dump();
}

// Suppose x is 10 in the expected design and 15 in the editor, unsent, when another member's edit
// sets y to 7. The difference from `before` is x = 15 alone, so the editor ends with x = 15 and y
// = 7. That unsent change is not queued here; the next edit() finds it again.
RoomMember::Received RoomMember::receive(const std::vector<std::string>& frames, RoomDesign& editor) {
  Received out;
  // What the editor's unsent changes are measured from: the expected design, or before the
  // first welcome the design this app posted (or the editor itself: it has none to keep).
  const RoomDesign before = welcomedOnce_ ? expected() : posted_ ? *posted_ : editor;
  const int64_t seqBefore = seq_;
  // A frame that cannot be read ends the batch: those after it are left unread, while the effect
  // of those before it stands.
  for (const std::string& f : frames)
    if (!read(f, out)) {
      in_ = false;
      break;
    }
  if (!welcomedOnce_) return out;
  if (!out.welcomed && seq_ == seqBefore) return out;
  // The order moved on: the editor shows it with its unsent changes on top.
  RoomDesign next = expected();
  const RoomApplied rebased = applyRoomOps(next, roomDiff(before, editor));
  for (const RoomRefusal& r : rebased.refused)
    if (std::strcmp(r.why, "full") == 0) ++out.refusedFull;
  // An own edit coming back moves seq but often leaves the design as the editor has it, and then
  // the editor is not rewritten.
  if (!sameRoomDesign(next, editor)) {
    editor = std::move(next);
    out.editorChanged = true;
  }
  return out;
}

bool RoomMember::read(const std::string& frameText, Received& out) {
  // With exceptions turned off, broken text gives a discarded value, which is tested below.
  const Json f = Json::parse(frameText, nullptr, false);
  auto bad = [&](const std::string& why) {
    out.unreadable = why;
    return false;
  };
  if (f.is_discarded() || !f.is_object()) return bad("not a JSON object");
  const std::string t = text(f, "t");
  if (t == "welcome") {
    // The numbers and the design are checked before any member is written, so a malformed welcome
    // leaves the old state whole.
    auto you = integer(f, "you"), base = integer(f, "idBase"), seq = integer(f, "seq"), applied = integer(f, "applied");
    if (!you || !base || !seq || !applied || !f.contains("design")) return bad("a welcome without its members");
    auto design = readRoomDesign(f["design"], catalogue_);
    if (!design) return bad("the welcome's design: " + design.error());
    in_ = true;
    welcomedOnce_ = true;
    out.welcomed = true;
    me_ = int32_t(*you);
    idBase_ = int32_t(*base);
    colour_ = text(f, "colour");
    confirmed_ = std::move(design.value());
    seq_ = *seq;
    while (!pending_.empty() && pending_.front().n <= *applied) pending_.pop_front();
    confirmedN_ = std::max(confirmedN_, *applied);
    // With edits 4, 5 and 6 pending and 5 applied, 4 and 5 have just been dropped and 6 goes out
    // again, unchanged.
    for (const Pending& p : pending_) out.send.push_back(p.frame);
    others_.clear();
    if (auto m = f.find("members"); m != f.end() && m->is_array())
      for (const Json& e : *m)
        if (e.is_object() && integer(e, "m"))
          others_.push_back({int32_t(*integer(e, "m")), text(e, "colour"), int32_t(integer(e, "sel").value_or(0))});
    sentSel_ = -1;  // the room learns the selection again
    out.othersChanged = true;
    return true;
  }
  if (t == "error") {
    out.errorCode = text(f, "code");
    out.errorMessage = text(f, "message");
    in_ = false;
    // The frame itself was readable, so this is no failure; the caller learns of the refusal from
    // errorCode.
    return true;
  }
  if (!welcomedOnce_) return true;  // nothing else comes before the welcome
  if (t == "edit") {
    auto seq = integer(f, "seq"), m = integer(f, "m"), n = integer(f, "n");
    if (!seq || !m || !n || !f.contains("ops")) return bad("an edit without its members");
    if (*seq <= seq_) return true;  // already in `confirmed`
    auto ops = readRoomOps(f["ops"], catalogue_);
    if (!ops) return bad("an edit's ops: " + ops.error());
    applyRoomOps(confirmed_, std::move(ops.value()));
    seq_ = *seq;
    // The ops are in the confirmed design by now, so the pending copy has to go or expected()
    // would apply them a second time.
    if (*m == me_) {
      while (!pending_.empty() && pending_.front().n < *n) pending_.pop_front();
      if (!pending_.empty() && pending_.front().n == *n) {
        if (auto r = f.find("refused"); r != f.end() && r->is_array())
          for (const Json& e : *r)
            if (e.is_object() && text(e, "why") == "full") ++out.refusedFull;
        pending_.pop_front();
      }
      confirmedN_ = std::max(confirmedN_, *n);
    }
    return true;
  }
  if (t == "sel") {
    auto m = integer(f, "m"), id = integer(f, "id");
    if (!m || !id) return bad("a selection without its members");
    for (Member& o : others_)
      if (o.m == *m && o.sel != *id) {
        o.sel = int32_t(*id);
        out.othersChanged = true;
      }
    return true;
  }
  if (t == "joined") {
    auto m = integer(f, "m");
    if (!m) return bad("a join without its member");
    // Any old entry goes first, so a member that joins again is not listed twice.
    std::erase_if(others_, [&](const Member& o) { return o.m == *m; });
    others_.push_back({int32_t(*m), text(f, "colour"), 0});
    out.othersChanged = true;
    return true;
  }
  if (t == "left") {
    auto m = integer(f, "m");
    if (!m) return bad("a leaving without its member");
    std::erase_if(others_, [&](const Member& o) { return o.m == *m; });
    out.othersChanged = true;
    return true;
  }
  return true;  // a frame of a later version
}
