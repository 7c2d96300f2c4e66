// Rooms over the real server's WebSocket: POST /room/new, then members on GET /room/CODE/ws.
// Guards against: a malformed or out-of-range frame that is applied, ignored or answered with
// anything but "bad" and a close; members who see edits in different orders, or a sender who
// does not get its own edit back (with what the room refused: the 101st jewel); concurrent sets
// on one jewel that end differently for two members, a set that brings back a deleted jewel; a
// fifth member let in; an unknown code that is not refused as such; guessing codes without
// limit; a rejoining member that gets a new number or colour, or whose resent edit is applied
// twice; a room lost when its server restarts (SQLite, and PostgreSQL with LUMI_PG_URL); a room
// that outlives its hour; a room made by an unregistered device, from a malformed design, or
// too often from one address; a connection over its frame rate kept open.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/RoomDesign.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/WsClient.h"

namespace {

std::string hexClient(int i) {
  char buf[33];
  snprintf(buf, sizeof buf, "%032x", i + 0xabc);
  return buf;
}

class RoomTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    h_ = std::make_unique<ServerHarness>(GetParam(), ServerHarness::defaultConfig());
    if (GetParam() == Backend::kPostgres && h_->error() == kNoPostgres) GTEST_SKIP() << kNoPostgres;
    ASSERT_TRUE(h_->ok()) << h_->error();
    device_ = h_->newDevice();
  }

  RoomDesign design(int jewels) const {
    RoomDesign d;
    const CatalogueItem& base = h_->catalogue().bases.front();
    d.base.id = base.id;
    d.base.ct = base.colorType;
    for (int i = 1; i <= jewels; ++i) d.jewels.push_back(jewel(i, float(i) * 0.5f));
    return d;
  }
  RoomJewel jewel(int32_t id, float x = 0) const {
    RoomJewel j;
    j.id = id;
    j.part = h_->catalogue().jewels.front().id;
    j.x = x;
    j.s = 0.75f;
    j.c1 = {1, 0.5f, 0.25f, 1};
    return j;
  }

  Json post(const Fields& fields, const std::string& from = "") {
    httplib::Client cli("127.0.0.1", h_->port());
    httplib::Headers headers;
    if (!from.empty()) headers.emplace("X-Forwarded-For", from);
    auto res = cli.Post("/room/new", headers, formEncode(fields), "application/x-www-form-urlencoded");
    if (!res) return Json();
    EXPECT_EQ(res->status, 200);
    return Json::parse(res->body, nullptr, false);
  }
  std::string make(const RoomDesign& d) {
    Json r = post({{"uuid", device_}, {"design", roomDesignText(d)}});
    EXPECT_EQ(r.value("status", -1), 0) << r.dump();
    return r.value("code", "");
  }

  std::unique_ptr<WsClient> connect(const std::string& code) {
    auto c = std::make_unique<WsClient>(h_->port(), "/room/" + code + "/ws");
    EXPECT_EQ(c->error(), "");
    return c;
  }
  // Joins as client number `who` and returns the welcome.
  std::unique_ptr<WsClient> join(const std::string& code, int who, Json* welcome = nullptr, int64_t seq = 0) {
    auto c = connect(code);
    c->send(Json{{"t", "join"}, {"client", hexClient(who)}, {"seq", seq}});
    auto w = c->next();
    EXPECT_TRUE(w && w->value("t", "") == "welcome") << (w ? w->dump() : "closed");
    if (welcome && w) *welcome = *w;
    return c;
  }
  static std::string errorOf(WsClient& c) {
    auto f = c.until("error");
    return f ? f->value("code", "") : "none";
  }
  static Json edit(int64_t n, Json ops) { return Json{{"t", "edit"}, {"n", n}, {"ops", std::move(ops)}}; }
  Json addOp(int32_t id) const {
    return Json::parse(R"({"op":"add","j":)" + [&] {
      std::string s;
      writeRoomOps({roomop::Add{jewel(id)}}, s);
      return Json::parse(s)[0]["j"].dump();
    }() + "}");
  }

  // Until the room's row says its last member left, now.
  void waitEmpty(const std::string& code) {
    for (int i = 0; i < 200; ++i) {
      auto row = h_->store().findRoom(code);
      if (row && row.value() && row.value()->lastLeft == h_->now()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the room's last member was not seen leaving";
  }

  std::unique_ptr<ServerHarness> h_;
  std::string device_;
};

TEST_P(RoomTest, MakesRoomsForRegisteredDevicesAndWellFormedDesignsOnly) {
  const std::string text = roomDesignText(design(2));
  Json unknown = post({{"uuid", std::string(32, 'a')}, {"design", text}});
  EXPECT_EQ(unknown.value("status", 0), 20011) << unknown.dump();
  EXPECT_FALSE(unknown.value("message", "").empty());
  RoomDesign wide = design(1);
  wide.jewels[0].s = 12;  // past the upload's scale
  Json bad = post({{"uuid", device_}, {"design", roomDesignText(wide)}});
  EXPECT_NE(bad.value("status", 0), 0);
  EXPECT_NE(bad.value("message", "").find("could not be shared"), std::string::npos) << bad.dump();

  std::set<std::string> codes;
  for (int i = 0; i < 9; ++i) {  // one was taken by the refused design above
    Json r = post({{"uuid", device_}, {"design", text}});
    ASSERT_EQ(r.value("status", -1), 0) << i << r.dump();
    const std::string code = r.value("code", "");
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos) << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 9u);
  Json limited = post({{"uuid", device_}, {"design", text}});
  EXPECT_EQ(limited.value("status", 0), 20050) << limited.dump();
  EXPECT_EQ(limited.value("message", ""), "Too many rooms were made from here. Wait a minute and try again.");

  // The code reads in any case, with I and L as 1 and O as 0.
  std::string lenient = *codes.begin();
  for (char& c : lenient) c = c == '1' ? 'l' : c == '0' ? 'o' : static_cast<char>(std::tolower(c));
  Json welcome;
  auto member = join(lenient, 1, &welcome);
  EXPECT_EQ(welcome["design"], Json::parse(text));
}

TEST_P(RoomTest, AnswersMalformedFramesWithBadAndCloses) {
  const std::string code = make(design(1));
  const std::string client = hexClient(1);
  // Before joining: what is not a join.
  const std::string first[] = {
      "not json",
      R"([1,2])",
      R"({"client":")" + client + R"(","seq":0})",
      R"({"t":7})",
      R"({"t":"edit","n":1,"ops":[]})",
      R"({"t":"join","client":"abc","seq":0})",
      R"({"t":"join","client":")" + std::string(31, 'a') + R"(g","seq":0})",
      R"({"t":"join","client":")" + client + R"(","seq":-1})",
      R"({"t":"join","client":")" + client + R"(","seq":"0"})",
      R"({"t":"join","client":")" + client + R"("})",
  };
  for (const std::string& frame : first) {
    auto c = connect(code);
    c->send(frame);
    EXPECT_EQ(errorOf(*c), "bad") << frame;
    EXPECT_TRUE(c->closesWithin()) << frame;
  }
  // After joining: edits and selections out of shape or range, and a second join.
  const char* joined[] = {
      R"({"t":"join","client":"00000000000000000000000000000abc","seq":0})",
      R"({"t":"edit","n":0,"ops":[]})",
      R"({"t":"edit","n":1.5,"ops":[]})",
      R"({"t":"edit","n":1})",
      R"({"t":"edit","n":1,"ops":{}})",
      R"({"t":"edit","n":1,"ops":[{"op":"paint"}]})",
      R"({"t":"edit","n":1,"ops":[{"op":"set","id":1,"s":10.5}]})",
      R"({"t":"edit","n":1,"ops":[{"op":"set","id":1,"c1":[0,0,2,1]}]})",
      R"({"t":"edit","n":1,"ops":[{"op":"add","j":{"id":9,"part":1,"ct":1,"s":1,"x":0,"y":0,"r":0,"c1":[0,0,0,1],"c2":[0,0,0,1]}}]})",
      R"({"t":"edit","n":1,"ops":[{"op":"base","id":10000,"ct":3}]})",
      R"({"t":"sel","id":-1})",
      R"({"t":"sel","id":"1"})",
  };
  for (const char* frame : joined) {
    auto c = join(code, 1);
    c->send(std::string(frame));
    EXPECT_EQ(errorOf(*c), "bad") << frame;
    EXPECT_TRUE(c->closesWithin()) << frame;
  }
  // Nothing of them was applied; an unknown frame type and unknown members are ignored.
  auto c = join(code, 1);
  c->send(std::string(R"({"t":"later","x":1})"));
  c->send(Json{{"t", "edit"}, {"n", 50}, {"ops", Json::array()}, {"later", true}});
  auto e = c->until("edit");
  ASSERT_TRUE(e);
  EXPECT_EQ(h_->gallery().rooms().heldDesign(code), design(1));
}

TEST_P(RoomTest, MembersSeeEveryEditInOneOrderAndTheRoomHoldsAHundredJewels) {
  const std::string code = make(design(98));
  Json wa, wb;
  auto a = join(code, 1, &wa);
  auto b = join(code, 2, &wb);
  EXPECT_EQ(wa["you"], 1);
  EXPECT_EQ(wb["you"], 2);
  EXPECT_EQ(wa["colour"], "#E5484D");
  EXPECT_EQ(wb["colour"], "#3E63DD");
  EXPECT_EQ(wb["idBase"], 2 << 20);
  EXPECT_EQ(wb["members"], Json::parse(R"([{"m":1,"colour":"#E5484D","sel":0}])"));
  auto joined = a->until("joined");
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)["m"], 2);

  // Both add two jewels at once: the room takes the first two it orders and refuses the rest.
  a->send(edit(1, Json::array({addOp(1 << 20), addOp((1 << 20) + 1)})));
  b->send(edit(1, Json::array({addOp(2 << 20), addOp((2 << 20) + 1)})));
  std::vector<Json> seenA, seenB;
  for (int i = 0; i < 2; ++i) {
    auto ea = a->until("edit"), eb = b->until("edit");
    ASSERT_TRUE(ea && eb);
    seenA.push_back(*ea);
    seenB.push_back(*eb);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seenA[i]["seq"], i + 1);
    EXPECT_EQ(seenA[i]["seq"], seenB[i]["seq"]);
    EXPECT_EQ(seenA[i]["ops"], seenB[i]["ops"]);
  }
  const Json& second = seenA[1]["m"] == 1 ? seenA[1] : seenB[1];  // as its sender got it
  const Json& secondOthers = seenA[1]["m"] == 1 ? seenB[1] : seenA[1];
  EXPECT_EQ(seenA[0].count("refused") + seenB[0].count("refused"), 0u);
  EXPECT_EQ(second["refused"], Json::parse(R"([{"i":0,"why":"full"},{"i":1,"why":"full"}])")) << second.dump();
  EXPECT_EQ(secondOthers.count("refused"), 0u);
  EXPECT_EQ(second["ops"], Json::array());
  EXPECT_EQ(h_->gallery().rooms().heldDesign(code)->jewels.size(), 100u);

  // A jewel's id in use is refused as taken.
  a->send(edit(2, Json::array({Json::parse(R"({"op":"del","id":1})"), addOp(2)})));
  auto taken = a->until("edit");
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)["refused"], Json::parse(R"([{"i":1,"why":"taken"}])"));

  // Selections go to the others.
  b->send(Json{{"t", "sel"}, {"id", 5}});
  auto sel = a->until("sel");
  ASSERT_TRUE(sel);
  EXPECT_EQ(*sel, Json::parse(R"({"t":"sel","m":2,"id":5})"));
}

TEST_P(RoomTest, ConcurrentChangesEndEqualForEveryoneAndADeletionStays) {
  const std::string code = make(design(3));
  auto a = join(code, 1);
  auto b = join(code, 2);
  a->until("joined");
  for (int round = 0; round < 20; ++round) {
    a->send(edit(round * 2 + 1, Json::parse(R"([{"op":"set","id":1,"x":)" + std::to_string(round) + "}]")));
    b->send(edit(round * 2 + 1, Json::parse(R"([{"op":"set","id":1,"x":)" + std::to_string(-round) + "}]")));
  }
  // A deletion and a move of one jewel at once: it stays deleted whichever comes first.
  a->send(edit(100, Json::parse(R"([{"op":"del","id":2}])")));
  b->send(edit(100, Json::parse(R"([{"op":"set","id":2,"y":4}])")));
  RoomDesign da = design(3), db = design(3);
  for (auto [client, d] : {std::pair{a.get(), &da}, std::pair{b.get(), &db}})
    for (int i = 0; i < 42; ++i) {
      auto e = client->until("edit");
      ASSERT_TRUE(e) << i;
      auto ops = readRoomOps((*e)["ops"], h_->catalogue());
      ASSERT_TRUE(ops);
      applyRoomOps(*d, ops.value());
    }
  EXPECT_EQ(da, db);
  EXPECT_EQ(da, h_->gallery().rooms().heldDesign(code));
  EXPECT_EQ(da.find(2), nullptr);
}

TEST_P(RoomTest, AFifthMemberIsRefusedAsFull) {
  const std::string code = make(design(0));
  std::vector<std::unique_ptr<WsClient>> in;
  for (int i = 0; i < 4; ++i) in.push_back(join(code, i));
  auto fifth = connect(code);
  fifth->send(Json{{"t", "join"}, {"client", hexClient(9)}, {"seq", 0}});
  auto e = fifth->until("error");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, Json::parse(R"({"t":"error","code":"full",)"
                            R"("message":"This room is full: four people are designing in it."})"));
  EXPECT_TRUE(fifth->closesWithin());
  // One leaves: the fifth gets in with the colour that was freed.
  in[1]->close();
  in[0]->until("left");
  Json w;
  auto again = join(code, 9, &w);
  EXPECT_EQ(w["you"], 5);
  EXPECT_EQ(w["colour"], "#3E63DD");
}

TEST_P(RoomTest, UnknownCodesAreRefusedAndGuessingIsLimited) {
  const std::string code = make(design(0));
  for (int i = 0; i < 10; ++i) {
    auto c = connect(i % 2 ? "ZZZZZZ" : "UUUUUU");  // one unknown, one not a code at all
    c->send(Json{{"t", "join"}, {"client", hexClient(1)}, {"seq", 0}});
    auto e = c->until("error");
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["code"], "unknown");
    EXPECT_EQ((*e)["message"], "There is no room with this code.");
  }
  // Past ten a minute, every join from the address is refused, a right code too.
  auto c = connect(code);
  c->send(Json{{"t", "join"}, {"client", hexClient(1)}, {"seq", 0}});
  auto e = c->until("error");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, Json::parse(R"({"t":"error","code":"rate","message":"Too many tries. Wait a minute and try again."})"));
  h_->advance(7);  // one try back
  join(code, 1);
}

TEST_P(RoomTest, ARejoiningMemberKeepsItsPlaceAndItsEditsAreNotAppliedTwice) {
  const std::string code = make(design(1));
  Json w1;
  auto a = join(code, 1, &w1);
  auto b = join(code, 2);
  const Json move = edit(1, Json::parse(R"([{"op":"set","id":1,"x":3}])"));
  a->send(move);
  auto first = a->until("edit");
  ASSERT_TRUE(first);
  a->close();
  b->until("left");

  Json w2;
  auto again = join(code, 1, &w2, 1);
  EXPECT_EQ(w2["you"], w1["you"]);
  EXPECT_EQ(w2["colour"], w1["colour"]);
  EXPECT_EQ(w2["idBase"], w1["idBase"]);
  EXPECT_EQ(w2["applied"], 1);
  EXPECT_EQ(w2["seq"], 1);
  again->send(move);  // sent again, as a member that did not see its confirmation would
  auto answered = again->until("edit");
  ASSERT_TRUE(answered);
  EXPECT_EQ(*answered, *first);
  again->send(edit(2, Json::parse(R"([{"op":"set","id":1,"y":1}])")));
  auto next = again->until("edit");
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["seq"], 2);  // the resent one took no place in the order
}

TEST_P(RoomTest, TheSnapshotOutlivesItsServer) {
  const std::string code = make(design(2));
  {
    auto a = join(code, 1);
    a->send(edit(1, Json::parse(R"([{"op":"set","id":2,"r":45.5},{"op":"bcol","which":2,"c":[0,1,0,1]}])")));
    ASSERT_TRUE(a->until("edit"));
  }
  const RoomDesign held = *h_->gallery().rooms().heldDesign(code);
  // The last member left: the snapshot is written at once. Another server on the database
  // (as after a restart, or the next server by the hash) loads it.
  auto store = Store::open(h_->dbUrl(), 4);
  ASSERT_TRUE(store) << store.error();
  std::optional<Store::Room> row;
  for (int i = 0; i < 100 && !(row && row->seq == 1 && row->lastLeft); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    row = store.value()->findRoom(code).value();
  }
  ASSERT_TRUE(row && row->seq == 1 && row->lastLeft);
  ServerConfig config = ServerHarness::defaultConfig();
  GalleryService service(
      config, h_->catalogue(), *store.value(), [this] { return h_->now(); }, [](auto&) {});
  auto log = AccessLog::open("", config.accessLogFormat);
  ASSERT_TRUE(log);
  GalleryServer other(config, service, *log.value());
  const int port = other.bind("127.0.0.1:0").value();
  std::thread serving([&] { other.run(); });
  {
    WsClient c(port, "/room/" + code + "/ws");
    c.send(Json{{"t", "join"}, {"client", hexClient(1)}, {"seq", 1}});
    auto w = c.until("welcome");
    ASSERT_TRUE(w);
    EXPECT_EQ((*w)["seq"], 1);
    EXPECT_EQ((*w)["applied"], 1);
    EXPECT_EQ((*w)["you"], 1);
    auto design = readRoomDesign((*w)["design"], h_->catalogue());
    ASSERT_TRUE(design);
    EXPECT_EQ(design.value(), held);
  }
  other.stop();
  serving.join();
}

TEST_P(RoomTest, ARoomEndsAnHourAfterItsLastMemberLeft) {
  const std::string code = make(design(0));
  join(code, 1);  // and leaves
  waitEmpty(code);
  h_->advance(h_->config().roomEndSeconds - 10);
  join(code, 2);
  waitEmpty(code);
  h_->advance(h_->config().roomEndSeconds);
  auto late = connect(code);
  late->send(Json{{"t", "join"}, {"client", hexClient(2)}, {"seq", 0}});
  EXPECT_EQ(errorOf(*late), "ended");
  // Its memory goes, and the purge takes its row.
  for (int i = 0; i < 100 && h_->gallery().rooms().roomsHeld() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(h_->gallery().rooms().roomsHeld(), 0u);
  h_->gallery().rooms().purge();
  EXPECT_FALSE(h_->store().findRoom(code).value());
  auto gone = connect(code);
  gone->send(Json{{"t", "join"}, {"client", hexClient(2)}, {"seq", 0}});
  EXPECT_EQ(errorOf(*gone), "unknown");
}

TEST_P(RoomTest, AConnectionPastItsFrameRateIsClosed) {
  const std::string code = make(design(1));
  auto a = join(code, 1);
  for (int i = 0; i < 80; ++i) a->send(Json{{"t", "sel"}, {"id", i % 2}});
  EXPECT_EQ(errorOf(*a), "rate");
  EXPECT_TRUE(a->closesWithin());
}

INSTANTIATE_TEST_SUITE_P(Backends, RoomTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
