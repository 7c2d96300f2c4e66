/*
 * Converts a save record to and from its travelling forms by walking the rows of the field table
 * in the order each form prescribes, so keys come from the table and values pass through rf::get
 * and rf::set as 64-bit integers. Save file text goes through SaveFile::parse, whose Reader turns
 * parser events into a hash table that readSaveMembers then queries by key. List replies are read
 * from a Json body through ListReader, which notes a problem and carries on with 0. The two
 * readers differ on range: the save file refuses a value outside 32 bits, while a list reply lets
 * it wrap.
 */
#include "storage/DesignForms.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "storage/RecordFields.h"

namespace {

using designfields::Form;
namespace rf = recordfields;

// A save holds about a thousand members a design, `<prefix><name>":<value>`, so they are written
// through a pointer into a buffer sized for the longest: a checked append per piece costs more
// than the digits. The `<name>":` pieces of a form are made once.
struct SaveKeys {
  std::vector<std::string> design, jewel;
  // Length of the longest piece in either list; appendSaveMembers sizes its unchecked buffer with
  // it.
  size_t longest = 0;
};

// Built on the first call and shared afterwards. Each list is in save file order, so piece i
// belongs to the row at position i of that order; appendSaveMembers pairs the two by index alone.
const SaveKeys& saveKeys() {
  static const SaveKeys keys = [] {
    SaveKeys k;
    for (size_t row : designfields::designOrder(Form::kSaveFile))
      k.design.push_back(std::string(designfields::kDesign[row].saveFile.name) + "\":");
    for (size_t row : designfields::jewelOrder(Form::kSaveFile))
      k.jewel.push_back(std::string(designfields::kJewel[row].saveFile.name) + "\":");
    for (const auto* list : {&k.design, &k.jewel})
      for (const std::string& key : *list) k.longest = std::max(k.longest, key.size());
    return k;
  }();
  return keys;
}

// Copies without a bounds check or a terminating zero and returns the position after the copy,
// which lets calls be nested. The caller must have reserved the room.
char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// `,"si<k>` or `,"si<k>JW<j>`.
std::string_view prefixOf(char (&buf)[40], int32_t k, int j) {
  // The opening quote belongs to the prefix and the closing one to the key piece: k = 3, j = 12
  // gives `,"si3JW12`. At most 28 of the 40 bytes are used (4 + 11 + 2 + 11). The view returned
  // points into buf, so the next call on the same buffer overwrites it.
  char* p = put(buf, ",\"si");
  p = std::to_chars(p, buf + sizeof buf, k).ptr;
  if (j >= 0) p = std::to_chars(put(p, "JW"), buf + sizeof buf, j).ptr;
  return {buf, size_t(p - buf)};
}

}  // namespace

// The longest 64-bit value takes 20 characters with its sign, so 24 are enough and the error code
// needs no check.
void DesignForms::appendInt(std::string& out, int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// Keeps the top-level members of one object; anything nested is passed over, a value of the
// top level that is no object fails the file.
struct DesignForms::SaveFile::Reader {
  SaveFile& file;
  // Objects and arrays open at this point. As an array at the top is refused, depth 1 always means
  // directly inside the top-level object.
  int depth = 0;
  Member* member = nullptr;  // the top-level member whose value comes next
  bool sawObject = false;

  // Every scalar ends up here. Returning false stops the parser and makes sax_parse report
  // failure.
  bool value(Member m) {
    if (depth == 0) return false;  // a bare value at the top
    if (depth == 1 && member) *member = m;
    member = nullptr;
    return true;
  }
  // A default Member is NotInteger, so a number written as 5.0 is recorded as not being an integer
  // even though its value is whole.
  bool other() { return value({}); }
  bool null() { return other(); }
  bool boolean(bool) { return other(); }
  bool number_float(double, const std::string&) { return other(); }
  bool string(std::string&) { return other(); }
  bool binary(nlohmann::json::binary_t&) { return other(); }
  bool number_integer(int64_t v) { return value({Member::Kind::Integer, v}); }
  // The parser reports non-negative integers here and negative ones through number_integer.
  // 9223372036854775807 is still kept; one more becomes TooLarge, which readSaveInt reports as out
  // of range rather than as a wrong type.
  bool number_unsigned(uint64_t v) {
    if (v > uint64_t(std::numeric_limits<int64_t>::max())) return value({Member::Kind::TooLarge, 0});
    return value({Member::Kind::Integer, int64_t(v)});
  }
  bool start_object(std::size_t) {
    if (depth == 0) {
      if (sawObject) return false;
      sawObject = true;
    } else if (depth == 1 && member) {
      *member = {};
    }
    // Whatever comes inside the nested object has no top-level member to go to; the next key at
    // depth 1 sets one again.
    member = nullptr;
    ++depth;
    return true;
  }
  bool key(std::string& name) {
    // The pointer leads into the slot table, which a later insert may reallocate. It is used only
    // for the value that directly follows the key, before another insert can happen.
    if (depth == 1) member = &file.insert(name);
    return true;
  }
  bool end_object() {
    --depth;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth == 0) return false;
    // Marks the member as not an integer, also when the same name held one before: {"a":5,"a":[6]}
    // leaves "a" as NotInteger.
    if (depth == 1 && member) *member = {};
    member = nullptr;
    ++depth;
    return true;
  }
  bool end_array() {
    --depth;
    return true;
  }
  // Malformed text ends the parse with false instead of an exception.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

DesignForms::SaveFile DesignForms::SaveFile::parse(std::string_view text) {
  SaveFile file;
  // About 20 bytes a member in the files the app writes.
  size_t slots = 64;
  while (slots < text.size() / 10) slots *= 2;
  // The table must exist before the first insert, because slotOf derives its mask from the size. A
  // text of 360000 bytes gives 65536 slots, the first doubling of 64 that reaches 36000; with
  // shorter members insert enlarges the table.
  file.slots_.resize(slots);
  file.names_.reserve(text.size() / 2);
  Reader reader{file};
  file.object_ = nlohmann::json::sax_parse(text, &reader) && reader.sawObject;
  // Drops what was read before the failure, so find returns null for every name of a failed file.
  if (!file.object_) file = SaveFile{};
  return file;
}

// Linear probing: start at the hash and step on, wrapping from the last slot to the first, until
// the name or a free slot turns up. It needs a non-empty table whose size is a power of two, and
// at least one free slot, or the loop would not end. Slots are not freed one by one, so a free
// slot proves the name absent.
size_t DesignForms::SaveFile::slotOf(std::string_view name) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>{}(name)&mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.used || std::string_view(names_).substr(s.at, s.size) == name) return i;
  }
}

DesignForms::SaveFile::Member& DesignForms::SaveFile::insert(std::string_view name) {
  // Grows before the lookup to keep the table at most half used: with 64 slots the 32nd name still
  // fits (2 * 32 = 64), and an insert after that doubles the table to 128.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old(slots_.size() * 2);
    // After the swap slots_ is the empty larger table. Each entry has to be placed anew since the
    // mask has changed; names_ stays as it is, so the stored offsets remain valid.
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.used) slots_[slotOf(std::string_view(names_).substr(s.at, s.size))] = s;
  }
  Slot& s = slots_[slotOf(name)];
  if (!s.used) {
    // The offset is the length of names_ before the name is appended, so this must come before the
    // append. Offsets, unlike pointers, survive a reallocation of names_.
    s = {names_.size(), name.size(), true, {}};
    names_ += name;
    ++used_;
  }
  return s.member;
}

const DesignForms::SaveFile::Member* DesignForms::SaveFile::find(std::string_view name) const {
  // A failed or default file has no slots, and slotOf cannot work on an empty table.
  if (slots_.empty()) return nullptr;
  const Slot& s = slots_[slotOf(name)];
  return s.used ? &s.member : nullptr;
}

Result<int32_t> DesignForms::readSaveInt(const SaveFile& obj, const std::string& key) {
  const SaveFile::Member* m = obj.find(key);
  if (!m) return Error{"the save file has no member \"" + key + "\""};
  if (m->kind == SaveFile::Member::Kind::NotInteger)
    return Error{"the save file's member \"" + key + "\" is not an integer"};
  // The kind is tested ahead of the value, which means something only for Integer. 2147483648 is
  // refused here, whereas a 32-bit field of a list reply would take it as -2147483648.
  if (m->kind == SaveFile::Member::Kind::TooLarge || m->value < std::numeric_limits<int32_t>::min() ||
      m->value > std::numeric_limits<int32_t>::max())
    return Error{"the save file's member \"" + key + "\" is out of range"};
  return int32_t(m->value);
}

// A failure returns 0 and records only the first problem, so a caller can read a whole row of keys
// and test `problem` once afterwards.
int64_t DesignForms::ListReader::big(const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number_integer()) {
    if (problem.empty()) problem = "list reply: \"" + key + "\" missing or not an integer";
    return 0;
  }
  return it->get<int64_t>();
}

// Each member begins with a comma, so the text already in `out` must be one that a comma may
// follow.
void DesignForms::appendSaveMembers(std::string& out, int32_t k, const saveItemInfo& rec) {
  const SaveKeys& keys = saveKeys();
  char prefixBuf[40];
  // The prefix, the key and a 64-bit value's 20 digits and sign.
  const size_t longest = sizeof prefixBuf + keys.longest + 21;
  const size_t members = keys.design.size() + size_t(saveItemInfo::kJewelSlots) * keys.jewel.size();
  // put does not check bounds, so this product of the member count and the longest possible member
  // is what keeps the writes inside the buffer.
  std::unique_ptr<char[]> buf(new char[members * longest]);  // not zeroed: every byte used is written
  char* p = buf.get();
  const auto write = [&p](std::string_view prefix, const std::string& key, int64_t v) {
    p = put(put(p, prefix), key);
    p = std::to_chars(p, p + 21, v).ptr;
  };
  std::string_view prefix = prefixOf(prefixBuf, k, -1);
  const auto& designRows = designfields::designOrder(Form::kSaveFile);
  for (size_t i = 0; i < designRows.count; ++i)
    write(prefix, keys.design[i], rf::get(rec, rf::kDesign[designRows.rows[i]]));
  const auto& jewelRows = designfields::jewelOrder(Form::kSaveFile);
  const saveJewelInfo zero{};
  for (int j = 0; j < saveItemInfo::kJewelSlots; ++j) {
    // An entry that the array holds beyond jitemCnt is written as it stands, not as zeros.
    const saveJewelInfo& jw = size_t(j) < rec.structJewelArr.size() ? rec.structJewelArr[size_t(j)] : zero;
    // Reuses prefixBuf, so the previous prefix ends here; one prefix serves all members of a
    // jewel.
    prefix = prefixOf(prefixBuf, k, j);
    for (size_t i = 0; i < jewelRows.count; ++i)
      write(prefix, keys.jewel[i], rf::get(jw, rf::kJewel[jewelRows.rows[i]]));
  }
  out.append(buf.get(), p);
}

// Stops at the first bad member, leaving the record partly overwritten. `exists` is to be used
// only after success, since it is set before the jewels are read.
Status DesignForms::readSaveMembers(const SaveFile& obj, int32_t k, saveItemInfo& rec, bool& exists) {
  const std::string prefix = "si" + std::to_string(k);
  exists = false;
  for (size_t row : designfields::designOrder(Form::kSaveFile)) {
    auto v = readSaveInt(obj, prefix + designfields::kDesign[row].saveFile.name);
    if (!v) return Error{v.error()};
    rf::set(rec, rf::kDesign[row], *v);
  }
  exists = rec.baseID > 0;
  // Makes every index of the loop below valid, whatever length the array had.
  rec.structJewelArr.resize(saveItemInfo::kJewelSlots);
  for (int j = 0; j < saveItemInfo::kJewelSlots; ++j) {
    const std::string jp = prefix + "JW" + std::to_string(j);
    for (size_t row : designfields::jewelOrder(Form::kSaveFile)) {
      auto v = readSaveInt(obj, jp + designfields::kJewel[row].saveFile.name);
      if (!v) return Error{v.error()};
      rf::set(rec.structJewelArr[size_t(j)], rf::kJewel[row], *v);
    }
  }
  return Status::success();
}

DesignForms::Fields DesignForms::uploadFields(const saveItemInfo& rec) {
  Fields f;
  for (size_t row : designfields::designOrder(Form::kUpload))
    f.emplace_back(designfields::kDesign[row].upload.name, std::to_string(rf::get(rec, rf::kDesign[row])));
  // Bounded by the array as well as the count, so a count that is too high sends only the entries
  // there are and a negative one sends none.
  for (int32_t j = 0; j < rec.jitemCnt && size_t(j) < rec.structJewelArr.size(); ++j) {
    const std::string n = std::to_string(j);
    for (size_t row : designfields::jewelOrder(Form::kUpload))
      f.emplace_back(std::string("jw") + designfields::kJewel[row].upload.name + n,
                     std::to_string(rf::get(rec.structJewelArr[size_t(j)], rf::kJewel[row])));
  }
  return f;
}

std::string DesignForms::readListEntry(const Json& body, int32_t i, saveItemInfo& rec) {
  ListReader r{body, {}};
  const std::string n = std::to_string(i);
  for (size_t row : designfields::designOrder(Form::kList))
    rf::set(rec, rf::kDesign[row], r.big(designfields::kDesign[row].list.name + n));
  // Must precede the jewel loop, which uses the count to index the array. An earlier problem is
  // left alone, as the count may then be just the 0 that stands for a missing key.
  if (r.problem.empty() && (rec.jitemCnt < 0 || rec.jitemCnt > saveItemInfo::kJewelSlots))
    r.problem = "list reply: jitemCnt" + n + " " + std::to_string(rec.jitemCnt) + " out of 0.." +
                std::to_string(saveItemInfo::kJewelSlots);
  for (int32_t j = 0; j < rec.jitemCnt && r.problem.empty(); ++j) {
    // The design index precedes the field name and the jewel index follows it: design 2, jewel 7
    // gives "jw2", the name, "7".
    const std::string pre = "jw" + n, post = std::to_string(j);
    for (size_t row : designfields::jewelOrder(Form::kList)) {
      std::string key = pre;
      key += designfields::kJewel[row].list.name;
      key += post;
      rf::set(rec.structJewelArr[size_t(j)], rf::kJewel[row], r.big(key));
    }
  }
  return r.problem;
}

// The list carries no names, only positions, so setValues must walk the same order. Changing that
// order would change the meaning of lists already stored.
Json DesignForms::valuesOf(const saveItemInfo& rec) {
  Json out = Json::array();
  for (size_t row : designfields::kValueOrder) out.push_back(rf::get(rec, rf::kDesign[row]));
  return out;
}

Json DesignForms::valuesOf(const saveJewelInfo& jewel) {
  Json out = Json::array();
  for (size_t row : designfields::jewelOrder(Form::kUpload)) out.push_back(rf::get(jewel, rf::kJewel[row]));
  return out;
}

Status DesignForms::setValues(saveItemInfo& rec, const std::vector<int32_t>& values) {
  const auto& order = designfields::kValueOrder;
  // Checked before anything is assigned, so a list of the wrong length leaves the record
  // untouched.
  if (values.size() != order.count) return Error{"not " + std::to_string(order.count) + " design values"};
  for (size_t k = 0; k < order.count; ++k) rf::set(rec, rf::kDesign[order.rows[k]], values[k]);
  return Status::success();
}

// Counterpart of valuesOf for a jewel: both walk the upload order, so value k returns to the
// member it came from.
Status DesignForms::setValues(saveJewelInfo& jewel, const std::vector<int32_t>& values) {
  const auto& order = designfields::jewelOrder(Form::kUpload);
  if (values.size() != order.count) return Error{"not " + std::to_string(order.count) + " jewel values"};
  for (size_t k = 0; k < order.count; ++k) rf::set(jewel, rf::kJewel[order.rows[k]], values[k]);
  return Status::success();
}
