// A room member's state against the room's op model, with the server's order scripted.
// Guards against: an own change lost or sent twice; another member's edit overwriting a field
// of one's own pending or unsent edit (which comes later in the order, so the room ends with
// the own value), or not applied to the fields nobody else changed; a deletion that a pending
// set brings back; an addition the room refused as full that stays in the editor, or that no
// message tells of; an own order change undone by another's addition; a reconnection that
// applies a confirmed edit twice, drops an unconfirmed one or forgets changes made while away;
// and members that end with different designs after many interleaved edits.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <random>

#include "platform/core/Json.h"
#include "room/RoomMember.h"

namespace {

const PartsCatalogue& catalogue() {
  static const PartsCatalogue c = [] {
    PartsCatalogue p;
    p.bases = {{10000, 1, 1.0f, "a"}, {10001, 2, 1.0f, "b"}};
    p.jewels = {{100000, 1, 1.0f, "r"}, {100001, 2, 1.0f, "o"}};
    p.patterns = {{110001, 0, 1.0f, "none"}, {110002, 0, 1.0f, "dots"}};
    return p;
  }();
  return c;
}

RoomJewel jewel(int32_t id, float x = 0) {
  RoomJewel j;
  j.id = id;
  j.part = 100000;
  j.s = 1;
  j.x = x;
  j.c1 = {1, 0, 0, 1};
  return j;
}

std::string client(int m) { return std::string(31, '0') + char('0' + m); }

// The server's side of one room, as docs/ROOMS.md has it, over the shared op model.
class ScriptedRoom {
 public:
  RoomDesign design;
  int64_t seq = 0;

  std::string welcome(int m, int64_t applied) const {
    return Json{{"t", "welcome"},
                {"you", m},
                {"colour", "#E5484D"},
                {"idBase", m << 20},
                {"seq", seq},
                {"applied", applied},
                {"design", Json::parse(roomDesignText(design))},
                {"members", Json::array()}}
        .dump();
  }
  // Applies member m's edit frame; the frame everyone gets and the one its sender gets.
  std::pair<std::string, std::string> edit(int m, const std::string& frame) {
    const Json f = Json::parse(frame);
    EXPECT_EQ(f["t"], "edit");
    const int64_t n = f["n"].get<int64_t>();
    if (n <= applied_[m]) return {"", done_[{m, n}]};
    auto ops = readRoomOps(f["ops"], catalogue());
    EXPECT_TRUE(ops) << (ops ? "" : ops.error());
    RoomApplied a = applyRoomOps(design, std::move(ops.value()));
    std::string text;
    writeRoomOps(a.ops, text);
    Json all = {{"t", "edit"}, {"seq", ++seq}, {"m", m}, {"n", n}, {"ops", Json::parse(text)}};
    Json own = all;
    if (!a.refused.empty()) {
      own["refused"] = Json::array();
      for (const RoomRefusal& r : a.refused) own["refused"].push_back({{"i", r.i}, {"why", r.why}});
    }
    applied_[m] = n;
    done_[{m, n}] = own.dump();
    return {all.dump(), own.dump()};
  }
  int64_t applied(int m) const { return applied_.count(m) ? applied_.at(m) : 0; }

 private:
  std::map<int, int64_t> applied_;
  std::map<std::pair<int, int64_t>, std::string> done_;
};

struct Peer {
  int m;
  RoomMember member;
  RoomDesign editor;
  int refusedFull = 0;
  Peer(int number, ScriptedRoom& room) : m(number), member(client(number), catalogue()) {
    deliver({room.welcome(m, 0)});
  }
  void deliver(const std::vector<std::string>& frames) {
    RoomMember::Received r = member.receive(frames, editor);
    refusedFull += r.refusedFull;
    resent.insert(resent.end(), r.send.begin(), r.send.end());
  }
  std::vector<std::string> resent;
};

RoomJewel* find(RoomDesign& d, int32_t id) { return d.find(id); }

TEST(RoomMember, AFieldOfAnOwnPendingEditKeepsTheOwnValueWhileOtherFieldsFollowTheRoom) {
  ScriptedRoom room;
  room.design.jewels = {jewel(7)};
  Peer a(1, room), b(2, room);
  ASSERT_EQ(a.editor.jewels.size(), 1u);

  a.editor.jewels[0].x = 50;  // a's own move, sent
  const std::string aEdit = a.member.edit(a.editor);
  ASSERT_FALSE(aEdit.empty());
  b.editor.jewels[0].x = -80;  // b's move of the same jewel, and b's tint
  b.editor.jewels[0].c1 = {0, 0, 1, 1};
  const std::string bEdit = b.member.edit(b.editor);

  // The room orders b's edit first: a keeps its own place (its edit comes later), takes b's tint.
  auto [bAll, bOwn] = room.edit(2, bEdit);
  a.deliver({bAll});
  EXPECT_EQ(find(a.editor, 7)->x, 50);
  EXPECT_EQ(find(a.editor, 7)->c1, (RoomColour{0, 0, 1, 1}));
  EXPECT_FALSE(a.member.settled(a.editor));
  b.deliver({bOwn});

  auto [aAll, aOwn] = room.edit(1, aEdit);
  a.deliver({aOwn});
  b.deliver({aAll});
  for (Peer* p : {&a, &b}) {
    EXPECT_TRUE(p->member.settled(p->editor)) << "member " << p->m;
    EXPECT_TRUE(sameRoomDesign(p->editor, room.design)) << "member " << p->m;
  }
  EXPECT_EQ(find(room.design, 7)->x, 50) << "the later edit in the order wins";
}

TEST(RoomMember, ADeletionAlwaysAppliesWhateverSetIsPending) {
  for (bool ownDeletes : {false, true}) {
    SCOPED_TRACE(ownDeletes ? "own deletion, another's set" : "own set, another's deletion");
    ScriptedRoom room;
    room.design.jewels = {jewel(7), jewel(8)};
    Peer a(1, room), b(2, room);
    Peer& deleter = ownDeletes ? a : b;
    Peer& setter = ownDeletes ? b : a;
    std::erase_if(deleter.editor.jewels, [](const RoomJewel& j) { return j.id == 7; });
    const std::string del = deleter.member.edit(deleter.editor);
    find(setter.editor, 7)->s = 2;
    const std::string set = setter.member.edit(setter.editor);
    // Whichever comes first in the order, the jewel ends deleted.
    auto [delAll, delOwn] = room.edit(deleter.m, del);
    auto [setAll, setOwn] = room.edit(setter.m, set);
    setter.deliver({delAll, setOwn});
    EXPECT_FALSE(find(setter.editor, 7)) << "a pending set brought a deleted jewel back";
    deleter.deliver({delOwn, setAll});
    for (Peer* p : {&a, &b}) {
      EXPECT_TRUE(p->member.settled(p->editor));
      EXPECT_TRUE(sameRoomDesign(p->editor, room.design));
    }
    EXPECT_EQ(room.design.jewels.size(), 1u);
  }
}

TEST(RoomMember, AnOwnAdditionTheFullRoomRefusedLeavesTheEditorAndIsTold) {
  ScriptedRoom room;
  for (int32_t i = 1; i < 100; ++i) room.design.jewels.push_back(jewel(i));
  Peer a(1, room), b(2, room);
  a.editor.jewels.push_back(jewel(1 << 20));
  b.editor.jewels.push_back(jewel(2 << 20));
  const std::string aEdit = a.member.edit(a.editor), bEdit = b.member.edit(b.editor);
  auto [bAll, bOwn] = room.edit(2, bEdit);  // b's is the hundredth
  auto [aAll, aOwn] = room.edit(1, aEdit);
  a.deliver({bAll, aOwn});
  b.deliver({bOwn, aAll});
  EXPECT_EQ(a.refusedFull, 1);
  EXPECT_EQ(b.refusedFull, 0);
  EXPECT_FALSE(find(a.editor, 1 << 20)) << "the refused jewel stayed in the editor";
  EXPECT_TRUE(find(a.editor, 2 << 20));
  for (Peer* p : {&a, &b}) EXPECT_TRUE(sameRoomDesign(p->editor, room.design));
  EXPECT_EQ(a.member.confirmedEdits(), 1) << "a refused op still confirms its edit";
}

TEST(RoomMember, AnOwnOrderChangeHoldsWhileAnotherAddsAndTheAdditionGoesLast) {
  ScriptedRoom room;
  room.design.jewels = {jewel(1), jewel(2), jewel(3)};
  Peer a(1, room), b(2, room);
  std::swap(a.editor.jewels[0], a.editor.jewels[2]);  // 3 2 1
  const std::string order = a.member.edit(a.editor);
  b.editor.jewels.push_back(jewel(2 << 20));
  auto [addAll, addOwn] = room.edit(2, b.member.edit(b.editor));
  a.deliver({addAll});
  auto ids = [](const RoomDesign& d) {
    std::vector<int32_t> v;
    for (const RoomJewel& j : d.jewels) v.push_back(j.id);
    return v;
  };
  EXPECT_EQ(ids(a.editor), (std::vector<int32_t>{3, 2, 1, 2 << 20}));
  auto [orderAll, orderOwn] = room.edit(1, order);
  a.deliver({orderOwn});
  b.deliver({addOwn, orderAll});
  for (Peer* p : {&a, &b}) EXPECT_TRUE(sameRoomDesign(p->editor, room.design));
  EXPECT_EQ(ids(room.design), (std::vector<int32_t>{3, 2, 1, 2 << 20}));
}

TEST(RoomMember, ARejoinKeepsConfirmedEditsOnceAndSendsTheRestAndWhatWasMadeWhileAway) {
  ScriptedRoom room;
  room.design.jewels = {jewel(7)};
  Peer a(1, room), b(2, room);
  std::vector<std::string> sent;
  for (float x : {10.0f, 20.0f, 30.0f}) {
    find(a.editor, 7)->x = x;
    sent.push_back(a.member.edit(a.editor));
  }
  // The room took the first two; the connection went before their answers came back.
  room.edit(1, sent[0]);
  room.edit(1, sent[1]);
  a.member.disconnected();
  find(b.editor, 7)->y = 5;  // meanwhile another moves it down
  auto [bAll, bOwn] = room.edit(2, b.member.edit(b.editor));
  b.deliver({bOwn});
  find(a.editor, 7)->s = 3;  // and a scales it while away
  EXPECT_EQ(a.member.edit(a.editor), "") << "nothing is sent while away";

  a.deliver({room.welcome(1, room.applied(1))});
  ASSERT_EQ(a.resent.size(), 1u) << "only the edit the room had not taken goes again";
  EXPECT_EQ(a.resent[0], sent[2]);
  EXPECT_EQ(a.member.confirmedEdits(), 2);
  EXPECT_EQ(find(a.editor, 7)->x, 30);
  EXPECT_EQ(find(a.editor, 7)->y, 5);
  EXPECT_EQ(find(a.editor, 7)->s, 3);
  auto [rAll, rOwn] = room.edit(1, a.resent[0]);
  auto [wAll, wOwn] = room.edit(1, a.member.edit(a.editor));  // the change made while away
  a.deliver({rOwn, wOwn});
  b.deliver({rAll, wAll});
  for (Peer* p : {&a, &b}) {
    EXPECT_TRUE(p->member.settled(p->editor));
    EXPECT_TRUE(sameRoomDesign(p->editor, room.design));
  }
  EXPECT_EQ(room.seq, 5) << "each edit took one place in the order, none twice";
}

TEST(RoomMember, TheDiffTakesOneDesignToAnother) {
  RoomDesign from, to;
  from.jewels = {jewel(1), jewel(2), jewel(3)};
  to.base = {10001, 2, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  to.back.patternID = 110002;
  to.jewels = {jewel(4), jewel(3, -0.0f), jewel(1, 2)};
  to.jewels[0].part = 100001;
  to.jewels[0].ct = 2;
  RoomDesign d = from;
  const RoomApplied a = applyRoomOps(d, roomDiff(from, to));
  EXPECT_TRUE(a.refused.empty());
  EXPECT_TRUE(sameRoomDesign(d, to)) << roomDesignText(d) << "\n" << roomDesignText(to);
  EXPECT_TRUE(roomDiff(to, to).empty());
}

// Many members editing the same few jewels with random delivery: every editor ends with the
// room's design, and every edit took exactly one place in the order.
TEST(RoomMember, InterleavedRandomEditsOfManyMembersEndWithOneDesign) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    ScriptedRoom room;
    std::vector<std::unique_ptr<Peer>> peers;
    for (int m = 1; m <= 3; ++m) peers.push_back(std::make_unique<Peer>(m, room));
    std::vector<std::deque<std::string>> inbox(3);
    std::deque<std::pair<int, std::string>> toServer;
    std::vector<int32_t> nextId = {1 << 20, 2 << 20, 3 << 20};
    int64_t sent = 0;
    auto serve = [&] {
      auto [m, f] = toServer.front();
      toServer.pop_front();
      auto [all, own] = room.edit(m, f);
      for (int i = 0; i < 3; ++i) inbox[size_t(i)].push_back(i + 1 == m ? own : all);
    };
    auto deliver = [&](size_t i, size_t count) {
      std::vector<std::string> batch;
      while (count-- && !inbox[i].empty()) {
        batch.push_back(inbox[i].front());
        inbox[i].pop_front();
      }
      if (!batch.empty()) peers[i]->deliver(batch);
    };
    for (int step = 0; step < 600; ++step) {
      const size_t i = below(3);
      Peer& p = *peers[i];
      RoomDesign& e = p.editor;
      switch (below(6)) {
        case 0:
          if (e.jewels.size() < 100) e.jewels.push_back(jewel(nextId[i]++, float(below(9))));
          break;
        case 1:
          if (!e.jewels.empty()) e.jewels.erase(e.jewels.begin() + long(below(std::min<size_t>(2, e.jewels.size()))));
          break;
        case 2:
          if (!e.jewels.empty()) std::swap(e.jewels.front(), e.jewels.back());
          break;
        case 3:
          e.base.c1 = {float(below(4)) / 4, 0, 0, 1};
          break;
        default:
          if (!e.jewels.empty()) e.jewels[below(std::min<size_t>(2, e.jewels.size()))].x = float(below(50));
      }
      if (below(2)) {
        if (std::string f = p.member.edit(e); !f.empty()) {
          toServer.emplace_back(p.m, f);
          ++sent;
        }
      }
      if (!toServer.empty() && below(2)) serve();
      deliver(below(3), 1 + below(3));
    }
    // Everyone sends what is left, and everything arrives.
    for (int round = 0; round < 4; ++round) {
      for (auto& p : peers)
        if (std::string f = p->member.edit(p->editor); !f.empty()) {
          toServer.emplace_back(p->m, f);
          ++sent;
        }
      while (!toServer.empty()) serve();
      for (size_t i = 0; i < 3; ++i) deliver(i, SIZE_MAX);
    }
    for (auto& p : peers) {
      EXPECT_TRUE(p->member.settled(p->editor)) << "member " << p->m;
      EXPECT_TRUE(sameRoomDesign(p->editor, room.design)) << "member " << p->m;
      EXPECT_EQ(p->member.confirmedEdits(), p->member.sentEdits());
    }
    EXPECT_EQ(room.seq, sent);
  }
}

}  // namespace
