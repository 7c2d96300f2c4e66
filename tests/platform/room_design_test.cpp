// The room's shared design and its ops, as the server and every member apply them.
// Guards against: a float that does not travel bit-exactly (written longer or shorter than it
// reads back); a value outside the upload's ranges, a part id outside the catalogue or a base
// with another base's colour type that gets in; a set or del that brings back a deleted jewel;
// an order op whose applied form is not the whole resulting order; an add past 100 jewels or
// onto a used id that is taken instead of refused; unknown members that make a frame fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/core/RoomDesign.h"

namespace {

PartsCatalogue catalogue() {
  PartsCatalogue c;
  c.bases = {{10000, 1, 1.0f, "a"}, {10001, 2, 1.0f, "b"}};
  c.jewels = {{100000, 1, 1.0f, "r"}, {100001, 2, 1.0f, "o"}};
  c.patterns = {{110001, 0, 1.0f, "none"}};
  return c;
}

RoomJewel jewel(int32_t id, float x = 0) {
  RoomJewel j;
  j.id = id;
  j.part = 100000;
  j.s = 1.25f;
  j.x = x;
  j.c1 = {0.1f, 0.2f, 0.3f, 1};
  return j;
}

Json parse(const char* text) { return Json::parse(text); }

TEST(RoomDesign, TravelsBitExactlyThroughItsText) {
  RoomDesign d;
  d.back.patternID = 110001;
  d.base.c2 = {0.1f, 1.0f / 3.0f, 0.0f, 1.0f};
  RoomJewel j = jewel(5, -123.456f);
  j.r = -359.99f;
  j.s = 0.00001f;
  j.y = 21474.8f;
  j.c2 = {0.7f, 0.33333334f, 1e-5f, 0.5f};
  d.jewels = {j, jewel(1048576, 1.0f / 7.0f)};
  const std::string text = roomDesignText(d);
  auto back = parseRoomDesign(text, catalogue());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), d);
  for (size_t k = 0; k < d.jewels.size(); ++k) {
    EXPECT_EQ(std::memcmp(&back->jewels[k].x, &d.jewels[k].x, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&back->jewels[k].c2, &d.jewels[k].c2, sizeof(RoomColour)), 0);
  }
  EXPECT_EQ(roomDesignText(back.value()), text);
  EXPECT_NE(text.find("\"x\":-123.456,"), std::string::npos) << text;  // the shortest form
}

// The browser build writes floats without std::to_chars: the same values, as short.
TEST(RoomDesign, FloatsWrittenByDigitsReadBackAsTheSameFloat) {
  uint32_t bits = 12345;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    for (float f : {v, float(i) / 7.0f, float(i) * 0.01f}) {
      std::string shortest, byDigits;
      writeRoomFloat(f, shortest);
      writeRoomFloatByDigits(f, byDigits);
      const float back = Json::parse(byDigits).get<float>();
      ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << byDigits;
      EXPECT_LE(byDigits.size(), shortest.size() + 4) << byDigits << " " << shortest;
    }
  }
}

TEST(RoomDesign, RefusesWhatTheUploadWouldRefuse) {
  const std::string good = roomDesignText([] {
    RoomDesign d;
    d.jewels = {jewel(1)};
    return d;
  }());
  ASSERT_TRUE(parseRoomDesign(good, catalogue()));
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {
      {"\"s\":1.25", "\"s\":10.5"},                        // scale past 10
      {"\"s\":1.25", "\"s\":0"},                           // no size
      {"\"x\":0", "\"x\":30000"},                          // a place past 32 bits of fixed point
      {"\"r\":0", "\"r\":361"},                            // more than a turn
      {"\"c1\":[0.1", "\"c1\":[1.5"},                      // a channel past 1
      {"\"c1\":[0.1", "\"c1\":[-0.1"},                     // a negative channel
      {"\"c1\":[0.1,", "\"c1\":["},                        // three channels
      {"\"part\":100000", "\"part\":5"},                   // not in the catalogue
      {"\"part\":100000", "\"part\":100000.5"},            // not an integer
      {"\"ct\":1,\"s\"", "\"ct\":4,\"s\""},                // a jewel colour type past 3
      {"\"id\":10000,\"ct\":1", "\"id\":10000,\"ct\":2"},  // the base's colour type is its own
      {"\"id\":10000", "\"id\":99"},                       // an unknown base
      {"\"patternID\":0", "\"patternID\":7"},              // an unknown pattern
      {"\"id\":1,", "\"id\":0,"},                          // a jewel id of 0 (none)
      {"\"id\":1,", "\"id\":\"1\","},                      // an id of the wrong kind
      {"\"jewels\":[", "\"jewels\":{"},                    // not JSON at all
  };
  for (const Case& c : cases) {
    std::string text = good;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::strlen(c.from), c.to);
    EXPECT_FALSE(parseRoomDesign(text, catalogue())) << text;
  }
  // Two jewels of one id, and 101 jewels.
  RoomDesign twice;
  twice.jewels = {jewel(3), jewel(3)};
  EXPECT_FALSE(parseRoomDesign(roomDesignText(twice), catalogue()));
  RoomDesign many;
  for (int32_t i = 1; i <= 101; ++i) many.jewels.push_back(jewel(i));
  EXPECT_FALSE(parseRoomDesign(roomDesignText(many), catalogue()));
  // Members it does not know are ignored.
  std::string extra = good;
  extra.insert(1, "\"later\":{\"x\":[1,2]},");
  EXPECT_TRUE(parseRoomDesign(extra, catalogue()));
}

TEST(RoomDesign, ReadsEveryOpAndRefusesMalformedOnes) {
  const char* good[] = {
      R"({"op":"add","j":{"id":7,"part":100001,"ct":2,"s":1,"x":2,"y":3,"r":4,"c1":[0,0,0,1],"c2":[1,1,1,1]}})",
      R"({"op":"set","id":7,"x":1.5,"c2":[0,0.5,1,1]})",
      R"({"op":"set","id":7})",
      R"({"op":"del","id":7})",
      R"({"op":"order","ids":[3,1,2]})",
      R"({"op":"clear"})",
      R"({"op":"base","id":10001,"ct":2})",
      R"({"op":"bcol","which":3,"c":[0.25,0.5,0.75,1]})",
      R"({"op":"back","pattern":[0,0,0,0],"patternID":110001})",
      R"({"op":"back","colour":[0,0,0,1],"later":true})",
  };
  for (const char* text : good) {
    auto op = readRoomOp(parse(text), catalogue());
    ASSERT_TRUE(op) << text << ": " << op.error();
    std::string written;
    writeRoomOp(op.value(), written);
    auto again = readRoomOp(parse(written.c_str()), catalogue());
    ASSERT_TRUE(again) << written;
    EXPECT_EQ(again.value(), op.value()) << written;
  }
  const char* bad[] = {
      R"({"op":"paint"})",
      R"({"id":7})",
      R"({"op":7})",
      R"([])",
      R"({"op":"add"})",
      R"({"op":"add","j":{"id":7}})",
      R"({"op":"set","id":7,"s":11})",
      R"({"op":"set","id":7,"x":"left"})",
      R"({"op":"set","x":1})",
      R"({"op":"del","id":-1})",
      R"({"op":"del","id":4294967296})",
      R"({"op":"order","ids":[1,"2"]})",
      R"({"op":"order","ids":7})",
      R"({"op":"base","id":10001,"ct":1})",
      R"({"op":"bcol","which":4,"c":[0,0,0,1]})",
      R"({"op":"bcol","which":1,"c":[0,0,0]})",
      R"({"op":"back","patternID":5})",
  };
  for (const char* text : bad) EXPECT_FALSE(readRoomOp(parse(text), catalogue())) << text;
  EXPECT_FALSE(readRoomOps(parse(R"({"op":"clear"})"), catalogue()));
}

TEST(RoomDesign, AppliesOpsAsTheRoomOrders) {
  RoomDesign d;
  d.jewels = {jewel(1), jewel(2), jewel(3)};
  roomop::Set move{2, 9.0f, {}, {}, {}, {}, {}};
  RoomApplied a = applyRoomOps(d, {RoomOp{move}, RoomOp{roomop::Del{1}}, RoomOp{roomop::Order{{3, 99, 3}}},
                                   RoomOp{roomop::Add{jewel(2)}}, RoomOp{roomop::Add{jewel(4)}}});
  ASSERT_EQ(d.jewels.size(), 3u);
  EXPECT_EQ(d.find(2)->x, 9.0f);
  EXPECT_EQ(d.jewels[0].id, 3);  // listed first, then the rest in their order
  EXPECT_EQ(d.jewels[1].id, 2);
  EXPECT_EQ(d.jewels[2].id, 4);
  ASSERT_EQ(a.ops.size(), 4u);  // the add of a used id left out
  EXPECT_EQ(std::get<roomop::Order>(a.ops[2]).ids, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(a.refused, (std::vector<RoomRefusal>{{3, "taken"}}));

  // A deleted jewel stays deleted: a set and a del of it afterwards are dropped.
  RoomApplied late = applyRoomOps(d, {RoomOp{roomop::Del{2}}, RoomOp{move}, RoomOp{roomop::Del{2}}});
  EXPECT_EQ(late.ops.size(), 1u);
  EXPECT_EQ(d.find(2), nullptr);

  // The hundredth jewel is taken and the next refused as full.
  std::vector<RoomOp> adds;
  for (int32_t id = 100; d.jewels.size() + adds.size() < 101; ++id) adds.push_back(roomop::Add{jewel(id)});
  RoomApplied full = applyRoomOps(d, adds);
  EXPECT_EQ(d.jewels.size(), RoomDesign::kMaxJewels);
  EXPECT_EQ(full.refused, (std::vector<RoomRefusal>{{adds.size() - 1, "full"}}));

  RoomApplied rest = applyRoomOps(
      d, {RoomOp{roomop::Clear{}}, RoomOp{roomop::Base{10001, 2}}, RoomOp{roomop::BaseColour{2, {0, 1, 0, 1}}},
          RoomOp{roomop::Back{std::nullopt, std::nullopt, 110001}}});
  EXPECT_TRUE(d.jewels.empty());
  EXPECT_EQ(d.base.id, 10001);
  EXPECT_EQ(d.base.c2, (RoomColour{0, 1, 0, 1}));
  EXPECT_EQ(d.back.patternID, 110001);
  EXPECT_EQ(d.back.colour, RoomBack{}.colour);
  EXPECT_EQ(rest.ops.size(), 4u);
}

TEST(RoomDesign, ReadsCodesAsPeopleTypeThem) {
  EXPECT_EQ(readRoomCode("K7QX2M"), "K7QX2M");
  EXPECT_EQ(readRoomCode("k7qx2m"), "K7QX2M");
  EXPECT_EQ(readRoomCode("iLoO9z"), "11009Z");
  for (const char* bad : {"", "K7QX2", "K7QX2MM", "K7QX2U", "K7-X2M", "K7 X2M"}) EXPECT_FALSE(readRoomCode(bad)) << bad;
  EXPECT_FALSE(readRoomCode(std::string_view("K7QX2\0", 6)));
}

}  // namespace
