/*
 * Applies edits to a shared jewel design and moves designs and edits between JSON text and
 * structs. Incoming JSON goes through a Reader, which keeps the first error, so the read functions
 * can ask for several members in a row and test the outcome once before the result is used. Ops
 * that were read go to applyRoomOps, which changes the design in place and reports what took
 * effect. The writers append text under the same keys the readers ask for, so a member added on
 * one side needs its twin on the other. Number limits come from the jewel table in DesignFields.h,
 * which keeps them equal to those of an upload.
 */
#include "platform/core/RoomDesign.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <version>

// Linear search by id, not by position. The pointer goes stale as soon as the jewel list grows,
// shrinks or is reordered.
RoomJewel* RoomDesign::find(int32_t id) {
  for (RoomJewel& j : jewels)
    if (j.id == id) return &j;
  return nullptr;
}

// Casting const away is sound here because the other overload only searches, and the result is
// const again on return.
const RoomJewel* RoomDesign::find(int32_t id) const { return const_cast<RoomDesign*>(this)->find(id); }

// ---- applying

namespace {

// One overload per kind of op, each changing the design at once. The op it returns describes the
// effect, so replaying the returned ops on a copy of the earlier design gives the same design.
struct Applier {
  RoomDesign& d;

  // Returns the op as applied, nothing when it was dropped, or a refusal.
  using Outcome = std::variant<std::monostate, RoomOp, const char*>;

  Outcome operator()(roomop::Add& a) {
    // The id is tested before the room left, so a repeated add to a full design answers "taken"
    // rather than "full". Ids must stay unique because set, del and order find jewels by them.
    if (d.find(a.jewel.id)) return "taken";
    if (d.jewels.size() >= RoomDesign::kMaxJewels) return "full";
    d.jewels.push_back(a.jewel);
    return RoomOp{a};
  }
  Outcome operator()(roomop::Set& s) {
    RoomJewel* j = d.find(s.id);
    // The jewel may have been deleted by an earlier op; that drops the op without counting as a
    // refusal.
    if (!j) return std::monostate{};
    // Values are absolute and an absent one leaves the jewel's own alone, so applying the same set
    // twice changes nothing more.
    if (s.x) j->x = *s.x;
    if (s.y) j->y = *s.y;
    if (s.s) j->s = *s.s;
    if (s.r) j->r = *s.r;
    if (s.c1) j->c1 = *s.c1;
    if (s.c2) j->c2 = *s.c2;
    return RoomOp{s};
  }
  Outcome operator()(roomop::Del& del) {
    auto it = std::find_if(d.jewels.begin(), d.jewels.end(), [&](const RoomJewel& j) { return j.id == del.id; });
    if (it == d.jewels.end()) return std::monostate{};
    d.jewels.erase(it);
    return RoomOp{del};
  }
  Outcome operator()(roomop::Order& o) {
    // The list need not match the design. Unknown and repeated ids are skipped, and jewels it
    // leaves out follow in their old order: with jewels 1, 2, 3, 4 and ids 3, 9, 3, 1 the result
    // is 3, 1, 2, 4. No jewel is lost or doubled.
    std::vector<RoomJewel> ordered;
    ordered.reserve(d.jewels.size());
    std::vector<bool> placed(d.jewels.size(), false);
    for (int32_t id : o.ids)
      for (size_t k = 0; k < d.jewels.size(); ++k)
        if (!placed[k] && d.jewels[k].id == id) {
          placed[k] = true;
          ordered.push_back(d.jewels[k]);
          break;
        }
    for (size_t k = 0; k < d.jewels.size(); ++k)
      if (!placed[k]) ordered.push_back(d.jewels[k]);
    d.jewels = std::move(ordered);
    // The op handed back lists the complete resulting order instead of the ids asked for, so
    // whoever replays it need not repeat the filling-in above.
    roomop::Order whole;
    whole.ids.reserve(d.jewels.size());
    for (const RoomJewel& j : d.jewels) whole.ids.push_back(j.id);
    return RoomOp{std::move(whole)};
  }
  Outcome operator()(roomop::Clear& c) {
    d.jewels.clear();
    return RoomOp{c};
  }
  Outcome operator()(roomop::Base& b) {
    // Only the base and its colour type change; the three base colours stay as they were.
    d.base.id = b.id;
    d.base.ct = b.ct;
    return RoomOp{b};
  }
  Outcome operator()(roomop::BaseColour& b) {
    (b.which == 1 ? d.base.c1 : b.which == 2 ? d.base.c2 : d.base.c3) = b.c;
    return RoomOp{b};
  }
  Outcome operator()(roomop::Back& b) {
    if (b.colour) d.back.colour = *b.colour;
    if (b.pattern) d.back.pattern = *b.pattern;
    if (b.patternID) d.back.patternID = *b.patternID;
    return RoomOp{b};
  }
};

}  // namespace

// Ops run in order and each sees the effect of those before it; a refusal does not stop the rest.
// For add 5, add 5, del 9 on a design without either jewel, the result holds the first add, a
// refusal {1, "taken"} for the second, and no trace of the del.
RoomApplied applyRoomOps(RoomDesign& design, std::vector<RoomOp> ops) {
  RoomApplied out;
  out.ops.reserve(ops.size());
  Applier applier{design};
  for (size_t i = 0; i < ops.size(); ++i) {
    Applier::Outcome r = std::visit(applier, ops[i]);
    if (auto* op = std::get_if<RoomOp>(&r)) out.ops.push_back(std::move(*op));
    else if (auto* why = std::get_if<const char*>(&r)) out.refused.push_back({i, *why});
  }
  return out;
}

// ---- reading

namespace {

using designfields::kJewel;
using designfields::rowOf;

struct Range {
  int64_t lo, hi;
};
// Evaluated at compile time for the constants below. A misspelt member makes rowOf return the
// table's size, and reading past the table is then a compile error rather than a wrong range.
constexpr Range rangeOf(std::string_view member) {
  const designfields::Field& f = kJewel[rowOf(kJewel, member)];
  return {f.lo, f.hi};
}
constexpr Range kScale = rangeOf("scale");
// Serves both coordinates, as kChannel serves every colour channel, those of the base and the
// background included.
constexpr Range kPlace = rangeOf("posX");
constexpr Range kAngle = rangeOf("rotate");
constexpr Range kChannel = rangeOf("itemColor1_r");
constexpr Range kColourType = rangeOf("itemColortype");

// An integer JSON value within [lo, hi] (both within 32 bits), or nothing.
std::optional<int32_t> integerIn(const Json& v, int64_t lo, int64_t hi) {
  // Unsigned values are handled apart because one above the signed 64-bit maximum would turn
  // negative when read as int64_t. The comparison with hi comes first so that the cast after it
  // cannot overflow; it needs hi to be zero or more.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > uint64_t(hi) || int64_t(u) < lo) return std::nullopt;
    return static_cast<int32_t>(u);
  }
  if (!v.is_number_integer()) return std::nullopt;
  const int64_t i = v.get<int64_t>();
  if (i < lo || i > hi) return std::nullopt;
  return static_cast<int32_t>(i);
}

// The reader of one object: each getter checks one member and remembers the first failure.
class Reader {
 public:
  // Keeps a reference to the object, which must outlive the reader. After any failure the getters
  // return zeros or nothing, so their results count only while ok() holds.
  Reader(const Json& obj, std::string where) : obj_(obj), where_(std::move(where)) {
    if (!obj_.is_object()) fail("is not an object");
  }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool has(const char* key) const { return ok() && obj_.contains(key); }
  // For required members: absence is a failure. The pointer leads into the JSON document and is
  // null once anything has failed.
  const Json* member(const char* key) {
    if (!ok()) return nullptr;
    auto it = obj_.find(key);
    if (it == obj_.end()) {
      fail(std::string("has no \"") + key + "\"");
      return nullptr;
    }
    return &*it;
  }

  int32_t integer(const char* key, int64_t lo, int64_t hi) {
    const Json* v = member(key);
    if (!v) return 0;
    // A value written as 1.0 is refused here, since the parser stores it as a floating-point
    // number.
    if (!v->is_number_integer()) return fail(std::string("\"") + key + "\" is not an integer"), 0;
    auto n = integerIn(*v, lo, hi);
    if (!n) return fail(std::string("\"") + key + "\" is out of range"), 0;
    return *n;
  }
  float number(const char* key, Range range) {
    const Json* v = member(key);
    return v ? numberOf(*v, key, range) : 0.0f;
  }
  RoomColour colour(const char* key) {
    RoomColour c{};
    const Json* v = member(key);
    if (!v) return c;
    if (!v->is_array() || v->size() != 4) return fail(std::string("\"") + key + "\" is not four channels"), c;
    // A bad channel does not end the loop; the remaining ones are still read, but the first error
    // stands.
    for (size_t k = 0; k < 4; ++k) c[k] = numberOf((*v)[k], key, kChannel);
    return c;
  }
  template <class T>
  std::optional<T> optional(const char* key, T (Reader::*get)(const char*, Range), Range range) {
    // Only absence gives nothing. A member that is present but null goes to the getter and fails
    // as the wrong type.
    if (!has(key)) return std::nullopt;
    return (this->*get)(key, range);
  }
  std::optional<RoomColour> optionalColour(const char* key) {
    if (!has(key)) return std::nullopt;
    return colour(key);
  }

  void fail(const std::string& what) {
    if (ok()) error_ = where_ + " " + what;
  }
  // Takes over the error of a nested reader as it is, since that text already says where it
  // happened.
  void adopt(const std::string& error) {
    if (ok() && !error.empty()) error_ = error;
  }

 private:
  float numberOf(const Json& v, const char* key, Range range) {
    if (!v.is_number()) return fail(std::string("\"") + key + "\" is not a number"), 0.0f;
    const float f = static_cast<float>(v.get<double>());
    // The upload's fixed point: the value times 100000 in single precision (as the app saves
    // it), cut towards zero, as a 32-bit integer.
    const double fixed = std::trunc(double(f * 100000.0f));
    // The limits apply to the fixed-point value: a scale of 0.000005 comes to 0.5, is cut to 0 and
    // falls below the minimum of 1, while a channel of 1.000001 is cut to 100000 and passes.
    // Comparing as double keeps the 32-bit limits exact, which single precision would round, and
    // the negated test also turns away NaN.
    if (!(fixed >= double(range.lo) && fixed <= double(range.hi)))
      return fail(std::string("\"") + key + "\" is out of range"), 0.0f;
    return f;
  }

  const Json& obj_;
  std::string where_;
  std::string error_;
};

constexpr int64_t kMaxId = designfields::kI32Max;

// The caller must check the reader before using the jewel. The order of the reads decides which of
// several mistakes is reported.
RoomJewel readJewel(Reader& r, const PartsCatalogue& catalogue) {
  RoomJewel j;
  j.id = r.integer("id", 1, kMaxId);
  j.part = r.integer("part", 0, kMaxId);
  if (r.ok() && !catalogue.hasJewel(j.part)) r.fail("names a part that does not exist");
  j.ct = r.integer("ct", kColourType.lo, kColourType.hi);
  j.s = r.number("s", kScale);
  j.x = r.number("x", kPlace);
  j.y = r.number("y", kPlace);
  j.r = r.number("r", kAngle);
  j.c1 = r.colour("c1");
  j.c2 = r.colour("c2");
  return j;
}

roomop::Base readBase(Reader& r, const PartsCatalogue& catalogue) {
  roomop::Base b;
  b.id = r.integer("id", 0, kMaxId);
  b.ct = r.integer("ct", 1, 3);
  // The catalogue checks below need both numbers, so a failed read leaves before a placeholder 0
  // is looked up.
  if (!r.ok()) return b;
  const CatalogueItem* item = catalogue.base(b.id);
  if (!item) r.fail("names a base that does not exist");
  else if (item->colorType != b.ct) r.fail("gives the base a colour type not its own");
  return b;
}

int32_t readPatternId(Reader& r, const PartsCatalogue& catalogue) {
  const int32_t id = r.integer("patternID", 0, kMaxId);
  // 0 is accepted without being in the catalogue; any other id must be one of its patterns.
  if (r.ok() && id != 0 &&
      std::none_of(catalogue.patterns.begin(), catalogue.patterns.end(),
                   [id](const CatalogueItem& p) { return p.id == id; }))
    r.fail("names a pattern that does not exist");
  return id;
}

}  // namespace

Result<RoomDesign> readRoomDesign(const Json& json, const PartsCatalogue& catalogue) {
  RoomDesign d;
  Reader top(json, "the design");
  const Json* base = top.member("base");
  const Json* back = top.member("back");
  const Json* jewels = top.member("jewels");
  // The three pointers may be null until this check, so nothing may follow them before it.
  if (!top.ok()) return Error{top.error()};

  Reader b(*base, "the base");
  const roomop::Base id = readBase(b, catalogue);
  d.base.id = id.id;
  d.base.ct = id.ct;
  d.base.c1 = b.colour("c1");
  d.base.c2 = b.colour("c2");
  d.base.c3 = b.colour("c3");
  if (!b.ok()) return Error{b.error()};

  Reader k(*back, "the background");
  d.back.colour = k.colour("colour");
  d.back.pattern = k.colour("pattern");
  d.back.patternID = readPatternId(k, catalogue);
  if (!k.ok()) return Error{k.error()};

  if (!jewels->is_array()) return Error{"the design's \"jewels\" is not a list"};
  // Checked before the loop so that an oversized list is refused without reading its jewels.
  if (jewels->size() > RoomDesign::kMaxJewels)
    return Error{"the design has more than " + std::to_string(RoomDesign::kMaxJewels) + " jewels"};
  std::unordered_set<int32_t> ids;
  for (size_t i = 0; i < jewels->size(); ++i) {
    Reader r((*jewels)[i], "jewel " + std::to_string(i));
    RoomJewel j = readJewel(r, catalogue);
    if (!r.ok()) return Error{r.error()};
    // insert reports false for an id already present. Unique ids are what find and the ops rely
    // on.
    if (!ids.insert(j.id).second) return Error{"jewel " + std::to_string(i) + " repeats the id of another"};
    d.jewels.push_back(j);
  }
  return d;
}

Result<RoomDesign> parseRoomDesign(std::string_view text, const PartsCatalogue& catalogue) {
  // The false turns off exceptions: malformed text gives a discarded value, tested on the next
  // line.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return Error{"the design is not JSON"};
  return readRoomDesign(json, catalogue);
}

Result<RoomOp> readRoomOp(const Json& json, const PartsCatalogue& catalogue) {
  Reader r(json, "an op");
  const Json* name = r.member("op");
  if (!r.ok()) return Error{r.error()};
  if (!name->is_string()) return Error{"an op's \"op\" is not a name"};
  const std::string& op = name->get_ref<const std::string&>();
  // Branches may leave a half-read op in here; it is returned only if the check at the end finds
  // no error.
  RoomOp out;
  if (op == "add") {
    const Json* j = r.member("j");
    if (!j) return Error{r.error()};
    Reader jr(*j, "an added jewel");
    out = roomop::Add{readJewel(jr, catalogue)};
    r.adopt(jr.error());
  } else if (op == "set") {
    roomop::Set s;
    s.id = r.integer("id", 1, kMaxId);
    // Each value is optional, so a set with an id alone is valid and changes nothing.
    s.x = r.optional("x", &Reader::number, kPlace);
    s.y = r.optional("y", &Reader::number, kPlace);
    s.s = r.optional("s", &Reader::number, kScale);
    s.r = r.optional("r", &Reader::number, kAngle);
    s.c1 = r.optionalColour("c1");
    s.c2 = r.optionalColour("c2");
    out = s;
  } else if (op == "del") {
    out = roomop::Del{r.integer("id", 1, kMaxId)};
  } else if (op == "order") {
    roomop::Order o;
    if (const Json* ids = r.member("ids")) {
      if (!ids->is_array()) r.fail("\"ids\" is not a list");
      for (size_t i = 0; r.ok() && i < ids->size(); ++i) {
        const Json& v = (*ids)[i];
        // Repeated ids and ids of no jewel pass here; applying the op skips them.
        if (auto id = integerIn(v, 1, kMaxId)) o.ids.push_back(*id);
        else r.fail("\"ids\" holds something other than a jewel's id");
      }
    }
    out = std::move(o);
  } else if (op == "clear") {
    out = roomop::Clear{};
  } else if (op == "base") {
    out = readBase(r, catalogue);
  } else if (op == "bcol") {
    roomop::BaseColour b;
    // The limit of 1 to 3 matters when the op is applied, where whatever is neither 1 nor 2 goes
    // to the third colour.
    b.which = r.integer("which", 1, 3);
    b.c = r.colour("c");
    out = b;
  } else if (op == "back") {
    roomop::Back b;
    b.colour = r.optionalColour("colour");
    b.pattern = r.optionalColour("pattern");
    if (r.has("patternID")) b.patternID = readPatternId(r, catalogue);
    out = b;
  } else {
    return Error{"an op is not one of add, set, del, order, clear, base, bcol, back"};
  }
  if (!r.ok()) return Error{r.error()};
  return out;
}

// All or nothing: one bad op fails the whole list, whereas applyRoomOps judges ops one at a time.
// An empty list is valid.
Result<std::vector<RoomOp>> readRoomOps(const Json& json, const PartsCatalogue& catalogue) {
  if (!json.is_array()) return Error{"the ops are not a list"};
  std::vector<RoomOp> ops;
  ops.reserve(json.size());
  for (const Json& j : json) {
    auto op = readRoomOp(j, catalogue);
    if (!op) return Error{op.error()};
    ops.push_back(std::move(op.value()));
  }
  return ops;
}

// ---- writing

void writeRoomFloatByDigits(float v, std::string& out) {
  char buf[32];
  // Tries ever more digits until the text reads back as the same float; nine are enough for any
  // finite one. 0.1f stops at "0.1" after one digit, although the double it widens to is not
  // exactly 0.1.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  out += buf;
}

void writeRoomFloat(float v, std::string& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same float. The
  // fallback agrees in value but not always in spelling: 20 is "20" here and "2e+01" there, so
  // texts from different builds should not be compared as strings.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
#else
  writeRoomFloatByDigits(v, out);
#endif
}

namespace {

void writeInt(int64_t v, std::string& out) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void writeColour(const RoomColour& c, std::string& out) {
  out += '[';
  for (size_t k = 0; k < 4; ++k) {
    if (k) out += ',';
    writeRoomFloat(c[k], out);
  }
  out += ']';
}

// Writes ,"key":value; the caller has opened the object with at least one member.
void member(const char* key, std::string& out) {
  out += ",\"";
  out += key;
  out += "\":";
}

// Every member is written, even at its default, because readJewel requires them all. No escaping
// is needed, as the values are all numbers.
void writeJewel(const RoomJewel& j, std::string& out) {
  out += "{\"id\":";
  writeInt(j.id, out);
  member("part", out);
  writeInt(j.part, out);
  member("ct", out);
  writeInt(j.ct, out);
  member("s", out);
  writeRoomFloat(j.s, out);
  member("x", out);
  writeRoomFloat(j.x, out);
  member("y", out);
  writeRoomFloat(j.y, out);
  member("r", out);
  writeRoomFloat(j.r, out);
  member("c1", out);
  writeColour(j.c1, out);
  member("c2", out);
  writeColour(j.c2, out);
  out += '}';
}

// Each op starts with its "op" member, which is what allows member() to put a comma before
// whatever follows.
struct OpWriter {
  std::string& out;
  void operator()(const roomop::Add& a) {
    out += "{\"op\":\"add\",\"j\":";
    writeJewel(a.jewel, out);
    out += '}';
  }
  void operator()(const roomop::Set& s) {
    out += "{\"op\":\"set\",\"id\":";
    writeInt(s.id, out);
    auto number = [&](const char* key, const std::optional<float>& v) {
      // An absent value writes no key at all, which the reader turns back into an absent one; a
      // null would be refused.
      if (v) member(key, out), writeRoomFloat(*v, out);
    };
    number("x", s.x);
    number("y", s.y);
    number("s", s.s);
    number("r", s.r);
    if (s.c1) member("c1", out), writeColour(*s.c1, out);
    if (s.c2) member("c2", out), writeColour(*s.c2, out);
    out += '}';
  }
  void operator()(const roomop::Del& d) {
    out += "{\"op\":\"del\",\"id\":";
    writeInt(d.id, out);
    out += '}';
  }
  void operator()(const roomop::Order& o) {
    out += "{\"op\":\"order\",\"ids\":[";
    for (size_t k = 0; k < o.ids.size(); ++k) {
      if (k) out += ',';
      writeInt(o.ids[k], out);
    }
    out += "]}";
  }
  void operator()(const roomop::Clear&) { out += "{\"op\":\"clear\"}"; }
  void operator()(const roomop::Base& b) {
    out += "{\"op\":\"base\",\"id\":";
    writeInt(b.id, out);
    member("ct", out);
    writeInt(b.ct, out);
    out += '}';
  }
  void operator()(const roomop::BaseColour& b) {
    out += "{\"op\":\"bcol\",\"which\":";
    writeInt(b.which, out);
    member("c", out);
    writeColour(b.c, out);
    out += '}';
  }
  void operator()(const roomop::Back& b) {
    out += "{\"op\":\"back\"";
    if (b.colour) member("colour", out), writeColour(*b.colour, out);
    if (b.pattern) member("pattern", out), writeColour(*b.pattern, out);
    if (b.patternID) member("patternID", out), writeInt(*b.patternID, out);
    out += '}';
  }
};

}  // namespace

// Appends to out without clearing it, so a caller can embed the design in a larger text.
void writeRoomDesign(const RoomDesign& d, std::string& out) {
  out += "{\"base\":{\"id\":";
  writeInt(d.base.id, out);
  member("ct", out);
  writeInt(d.base.ct, out);
  member("c1", out);
  writeColour(d.base.c1, out);
  member("c2", out);
  writeColour(d.base.c2, out);
  member("c3", out);
  writeColour(d.base.c3, out);
  out += "},\"back\":{\"colour\":";
  writeColour(d.back.colour, out);
  member("pattern", out);
  writeColour(d.back.pattern, out);
  member("patternID", out);
  writeInt(d.back.patternID, out);
  out += "},\"jewels\":[";
  for (size_t k = 0; k < d.jewels.size(); ++k) {
    if (k) out += ',';
    writeJewel(d.jewels[k], out);
  }
  out += "]}";
}

void writeRoomOp(const RoomOp& op, std::string& out) { std::visit(OpWriter{out}, op); }

void writeRoomOps(const std::vector<RoomOp>& ops, std::string& out) {
  out += '[';
  for (size_t k = 0; k < ops.size(); ++k) {
    if (k) out += ',';
    writeRoomOp(ops[k], out);
  }
  out += ']';
}

std::string roomDesignText(const RoomDesign& design) {
  std::string out;
  writeRoomDesign(design, out);
  return out;
}

char readRoomCodeCharacter(char c) {
  // Upper case comes first, so that the look-alike letters below need testing in one case only:
  // 'l' becomes 'L' and then '1'.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'I' || c == 'L') c = '1';
  if (c == 'O') c = '0';
  // strchr also finds the terminating zero of the digit string, so a zero character has to be
  // excluded before the search.
  return c != '\0' && std::strchr(kRoomCodeDigits, c) ? c : '\0';
}

std::optional<std::string> readRoomCode(std::string_view text) {
  // The length must match exactly; spaces or separators are not stripped. The result is the
  // normalised spelling, so codes typed with "o" or "0" come out the same.
  if (text.size() != kRoomCodeLength) return std::nullopt;
  std::string code;
  for (char t : text) {
    const char c = readRoomCodeCharacter(t);
    if (!c) return std::nullopt;
    code += c;
  }
  return code;
}
