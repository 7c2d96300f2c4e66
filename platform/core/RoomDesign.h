#pragma once
// The design a room shares and the ops that change it: the one model that the server holding a
// room and every member's app apply, so that the same ops in the same order give bit-identical
// designs everywhere (docs/ROOMS.md says what each op does).
//
// Text form: a design is {"base":{…},"back":{…},"jewels":[…]}, an op {"op":"add",…}. Floats are
// written in the shortest form that reads back as the same float (std::to_chars), so a value
// travels unchanged. Reading checks every value against the upload's ranges (DesignFields.h: a
// float times 100000, cut towards zero, as a 32-bit integer within the field's bounds) and every
// part id against the catalogue; a failure says what is wrong. Members the reader does not know
// are ignored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/DesignFields.h"
#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "platform/core/Result.h"

using RoomColour = std::array<float, 4>;  // r, g, b, a, each 0 to 1

struct RoomJewel {
  int32_t id = 0;    // the edit id, 1 or more, unique within the design
  int32_t part = 0;  // a jewel of the catalogue
  int32_t ct = 1;    // colour type, 1 to 3
  float s = 1, x = 0, y = 0, r = 0;
  RoomColour c1{}, c2{};
  bool operator==(const RoomJewel&) const = default;
};

struct RoomBase {
  int32_t id = 10000;  // a base of the catalogue
  int32_t ct = 1;      // that base's own colour type
  RoomColour c1{1, 1, 1, 1}, c2{1, 1, 1, 1}, c3{1, 1, 1, 1};
  bool operator==(const RoomBase&) const = default;
};

struct RoomBack {
  RoomColour colour{1, 1, 1, 1}, pattern{1, 1, 1, 1};
  int32_t patternID = 0;  // 0 (none) or a pattern of the catalogue
  bool operator==(const RoomBack&) const = default;
};

struct RoomDesign {
  static constexpr size_t kMaxJewels = designfields::kMaxJewels;
  RoomBase base;
  RoomBack back;
  std::vector<RoomJewel> jewels;  // in drawing order

  RoomJewel* find(int32_t id);
  const RoomJewel* find(int32_t id) const;
  bool operator==(const RoomDesign&) const = default;
};

namespace roomop {
struct Add {
  RoomJewel jewel;
  bool operator==(const Add&) const = default;
};
// The named fields of one jewel; the others stay.
struct Set {
  int32_t id = 0;
  std::optional<float> x, y, s, r;
  std::optional<RoomColour> c1, c2;
  bool operator==(const Set&) const = default;
};
struct Del {
  int32_t id = 0;
  bool operator==(const Del&) const = default;
};
// The listed jewels that exist, in that order, then those not listed, in their order.
struct Order {
  std::vector<int32_t> ids;
  bool operator==(const Order&) const = default;
};
struct Clear {
  bool operator==(const Clear&) const = default;
};
struct Base {
  int32_t id = 0, ct = 1;
  bool operator==(const Base&) const = default;
};
struct BaseColour {
  int32_t which = 1;  // 1 to 3
  RoomColour c{};
  bool operator==(const BaseColour&) const = default;
};
// Any of the background's three parts.
struct Back {
  std::optional<RoomColour> colour, pattern;
  std::optional<int32_t> patternID;
  bool operator==(const Back&) const = default;
};
}  // namespace roomop

using RoomOp = std::variant<roomop::Add, roomop::Set, roomop::Del, roomop::Order, roomop::Clear, roomop::Base,
                            roomop::BaseColour, roomop::Back>;

// An op the room did not take: its place in the edit's ops and why ("full": the design holds
// kMaxJewels jewels; "taken": the id is in use).
struct RoomRefusal {
  size_t i = 0;
  const char* why = "";
  // By the text: the same literal need not be one address in every library.
  bool operator==(const RoomRefusal& o) const { return i == o.i && std::string_view(why) == o.why; }
};

// One edit as the design took it: the ops as applied (dropped and refused ones left out, an
// order op carrying the whole resulting order) and the refusals.
struct RoomApplied {
  std::vector<RoomOp> ops;
  std::vector<RoomRefusal> refused;
};

// Applies the ops in order. A set or del of a jewel that is gone is dropped (a deleted jewel
// stays deleted); an add is refused when its id is in use or the design is full.
RoomApplied applyRoomOps(RoomDesign& design, std::vector<RoomOp> ops);

// Reading. `catalogue` decides which part ids exist.
Result<RoomDesign> readRoomDesign(const Json& design, const PartsCatalogue& catalogue);
Result<RoomDesign> parseRoomDesign(std::string_view text, const PartsCatalogue& catalogue);
Result<RoomOp> readRoomOp(const Json& op, const PartsCatalogue& catalogue);
// A JSON array of ops.
Result<std::vector<RoomOp>> readRoomOps(const Json& ops, const PartsCatalogue& catalogue);

// Writing: compact JSON appended to `out`.
void writeRoomDesign(const RoomDesign& design, std::string& out);
void writeRoomOp(const RoomOp& op, std::string& out);
void writeRoomOps(const std::vector<RoomOp>& ops, std::string& out);  // a JSON array
std::string roomDesignText(const RoomDesign& design);
// A float in its shortest exact form, as the writers above put it.
void writeRoomFloat(float v, std::string& out);
// The same value by the fewest significant digits that read back as it (at most 9), for a
// standard library without floating-point std::to_chars (the browser build's).
void writeRoomFloatByDigits(float v, std::string& out);

// A room's code: six characters of Crockford's base 32, as the server writes them (upper case,
// no I L O U). A code a person typed is read leniently: any case, I and L as 1, O as 0. Read it
// before connecting: the servers behind nginx are picked by the code as sent.
inline constexpr size_t kRoomCodeLength = 6;
inline constexpr char kRoomCodeDigits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
std::optional<std::string> readRoomCode(std::string_view text);
// One typed character as a code's character, or 0 when no code holds it.
char readRoomCodeCharacter(char typed);
