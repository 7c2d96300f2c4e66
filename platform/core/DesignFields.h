#pragma once
// The integer fields of a design and of each of its jewels, written once for both programs.
// A design takes three forms: the save file, the upload form and the list reply. For each field
// and each form the table gives the name the field goes by there and its place among that
// form's fields, or that the form leaves it out. Everything that writes or reads a design in one
// of these forms walks this table: the app binds the rows to the members of its save record
// (storage/saveItemInfo.h declares them from the same rows), the server keeps the values of the
// rows by place (server/Design.h). ARCHITECTURE.md, "How to add a design field", says what a new
// row asks for.
//
// How each form spells its keys around the name, with k the design's number and j the jewel's:
//   save file    "si" k name                 "si" k "JW" j name
//   upload       name                        "jw" name j
//   list reply   name k                      "jw" k name j
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace designfields {

enum class Form { kSaveFile, kUpload, kList };

// Where a field stands in one form: its name there and its place (0 first), or not at all.
struct Slot {
  const char* name = nullptr;
  int place = -1;
  constexpr bool present() const { return place >= 0; }
};

struct Field {
  const char* member;  // the save record's member of that name
  bool wide;           // a 64-bit value; all others are 32-bit
  Slot saveFile, upload, list;
  int64_t lo, hi;  // what the server takes in an upload (only for fields the upload carries)

  constexpr const Slot& in(Form f) const {
    return f == Form::kSaveFile ? saveFile : f == Form::kUpload ? upload : list;
  }
};

inline constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kChannel = 100000;  // a colour channel of 1.0, fixed-point
inline constexpr int kMaxJewels = 100;
// An optional field of the upload form, outside the table (the save file and the listing do not
// carry it): the gallery number of the design this one was made from, after the user downloaded
// it into the editor.
inline constexpr const char* kRemixSourceField = "sourceInfoNo";

// The rows are laid out by hand, as a table.
// clang-format off
// The rows, each X(member, type, save file, upload, list reply, lo, hi). A form's slot is
// LUMI_AT(name, place) or LUMI_ABSENT. Rows stand in the order of the save record's members.
#define LUMI_AT(name, place) designfields::Slot{name, place}
#define LUMI_ABSENT designfields::Slot{}

// "chkGood" is per caller: the server writes it after the shared part of a page, and the app
// reads it with the rest.
#define LUMI_DESIGN_FIELDS(X)                                                                                         \
  X(baseID, int32_t, LUMI_AT("baseID", 0), LUMI_AT("baseID", 0), LUMI_AT("baseID", 1), 0,                             \
    designfields::kI32Max)                                                                                            \
  X(basecolorType, int32_t, LUMI_AT("basecolorType", 1), LUMI_AT("basecolorType", 1),                                 \
    LUMI_AT("basecolorType", 2), 1, 3)                                                                                \
  LUMI_CHANNEL_ROW(X, baseColor1_r, "baseColor1_r", 2)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor1_g, "baseColor1_g", 3)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor1_b, "baseColor1_b", 4)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor2_r, "baseColor2_r", 5)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor2_g, "baseColor2_g", 6)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor2_b, "baseColor2_b", 7)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor3_r, "baseColor3_r", 8)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor3_g, "baseColor3_g", 9)                                                                \
  LUMI_CHANNEL_ROW(X, baseColor3_b, "baseColor3_b", 10)                                                               \
  X(goodCnt, int32_t, LUMI_ABSENT, LUMI_ABSENT, LUMI_AT("goodCnt", 12), 0, 0)                                         \
  X(infoNo, int64_t, LUMI_ABSENT, LUMI_ABSENT, LUMI_AT("infoNo", 0), 0, 0)                                            \
  X(chkGood, int32_t, LUMI_ABSENT, LUMI_ABSENT, LUMI_AT("chkGood", 13), 0, 0)                                         \
  X(dlcnt, int32_t, LUMI_ABSENT, LUMI_ABSENT, LUMI_AT("dlcnt", 14), 0, 0)                                             \
  X(isExist, int32_t, LUMI_ABSENT, LUMI_ABSENT, LUMI_ABSENT, 0, 0)                                                    \
  X(jitemCnt, int32_t, LUMI_AT("jitemCnt", 11), LUMI_AT("jitemCnt", 11), LUMI_AT("jitemCnt", 15), 0,                  \
    designfields::kMaxJewels)                                                                                         \
  LUMI_EXTRA_DESIGN_ROWS(X)

// A base colour channel: the same name everywhere; the list reply puts "infoNo" first.
#define LUMI_CHANNEL_ROW(X, member, name, place)                                                                      \
  X(member, int32_t, LUMI_AT(name, place), LUMI_AT(name, place), LUMI_AT(name, place + 1), 0, designfields::kChannel)

// Scale: up to 10.0 (the editor stops just past 6.0); rotation: within one turn either way;
// positions: dragging is unbounded, so any 32-bit value. The save file keeps no second colour.
#define LUMI_JEWEL_FIELDS(X)                                                                                          \
  X(itemID, int32_t, LUMI_AT("itemID", 0), LUMI_AT("itemID", 0), LUMI_AT("itemID", 0), 0,                             \
    designfields::kI32Max)                                                                                            \
  X(itemColortype, int32_t, LUMI_AT("icolt", 1), LUMI_AT("itemColortype", 1), LUMI_AT("itemColortype", 1),            \
    1, 3)                                                                                                             \
  X(scale, int32_t, LUMI_AT("scale", 2), LUMI_AT("scale", 2), LUMI_AT("scale", 2), 1, 1000000)                        \
  X(posX, int32_t, LUMI_AT("posX", 4), LUMI_AT("posX", 4), LUMI_AT("posX", 4), designfields::kI32Min,                 \
    designfields::kI32Max)                                                                                            \
  X(posY, int32_t, LUMI_AT("posY", 5), LUMI_AT("posY", 5), LUMI_AT("posY", 5), designfields::kI32Min,                 \
    designfields::kI32Max)                                                                                            \
  X(rotate, int32_t, LUMI_AT("rotate", 3), LUMI_AT("rotate", 3), LUMI_AT("rotate", 3), -36000000, 36000000)           \
  LUMI_JEWEL_COLOR_ROW(X, itemColor1_r, "icol1_r", "itemColor1_r", 6, 6)                                              \
  LUMI_JEWEL_COLOR_ROW(X, itemColor1_g, "icol1_g", "itemColor1_g", 7, 7)                                              \
  LUMI_JEWEL_COLOR_ROW(X, itemColor1_b, "icol1_b", "itemColor1_b", 8, 8)                                              \
  LUMI_JEWEL_COLOR_ROW(X, itemColor2_r, nullptr, "itemColor2_r", -1, 9)                                               \
  LUMI_JEWEL_COLOR_ROW(X, itemColor2_g, nullptr, "itemColor2_g", -1, 10)                                              \
  LUMI_JEWEL_COLOR_ROW(X, itemColor2_b, nullptr, "itemColor2_b", -1, 11)                                              \
  LUMI_EXTRA_JEWEL_ROWS(X)

// A jewel colour channel: a short name in the save file, or none there (nullptr, -1).
#define LUMI_JEWEL_COLOR_ROW(X, member, saveName, name, savePlace, place)                                             \
  X(member, int32_t, LUMI_AT(saveName, savePlace), LUMI_AT(name, place), LUMI_AT(name, place), 0,                     \
    designfields::kChannel)

// A test build (LUMI_TEST_EXTRA_FIELDS, one test target only) adds a field to a design and one
// to each jewel, to show that a new row needs nothing else to travel through every form.
#ifdef LUMI_TEST_EXTRA_FIELDS
#define LUMI_EXTRA_DESIGN_ROWS(X)                                                                                     \
  X(extraBase, int32_t, LUMI_AT("extraBase", 12), LUMI_AT("extraBase", 12), LUMI_AT("extraBase", 16), 0, 9)
#define LUMI_EXTRA_JEWEL_ROWS(X)                                                                                      \
  X(extraJewel, int32_t, LUMI_AT("xjw", 9), LUMI_AT("extraJewel", 12), LUMI_AT("extraJewel", 12), -5, 5)
#else
#define LUMI_EXTRA_DESIGN_ROWS(X)
#define LUMI_EXTRA_JEWEL_ROWS(X)
#endif

#define LUMI_FIELD_ROW(member, type, saveFile, upload, list, lo, hi)                                                  \
  designfields::Field{#member, sizeof(type) == 8, saveFile, upload, list, lo, hi},
// clang-format on

inline constexpr Field kDesign[] = {LUMI_DESIGN_FIELDS(LUMI_FIELD_ROW)};
inline constexpr Field kJewel[] = {LUMI_JEWEL_FIELDS(LUMI_FIELD_ROW)};
inline constexpr size_t kDesignRows = std::size(kDesign);
inline constexpr size_t kJewelRows = std::size(kJewel);

// The rows of one form in the form's order, as indexes into the table.
template <size_t N>
struct Order {
  std::array<size_t, N> rows{};
  size_t count = 0;
  constexpr const size_t* begin() const { return rows.data(); }
  constexpr const size_t* end() const { return rows.data() + count; }
};

template <size_t N>
constexpr Order<N> orderIn(const Field (&table)[N], Form form) {
  Order<N> o;
  for (const Field& f : table) o.count += f.in(form).present() ? 1 : 0;
  for (size_t i = 0; i < N; ++i)
    if (const Slot& s = table[i].in(form); s.present() && size_t(s.place) < N) o.rows[size_t(s.place)] = i;
  return o;
}

// Every place from 0 to the form's count - 1 taken by exactly one row.
template <size_t N>
constexpr bool placesAreDense(const Field (&table)[N], Form form) {
  const Order<N> o = orderIn(table, form);
  for (size_t p = 0; p < o.count; ++p) {
    int holders = 0;
    for (const Field& f : table) holders += f.in(form).place == int(p) ? 1 : 0;
    if (holders != 1) return false;
  }
  for (const Field& f : table)
    if (f.in(form).present() && (f.in(form).name == nullptr || size_t(f.in(form).place) >= o.count)) return false;
  return true;
}

template <size_t N>
constexpr size_t rowOf(const Field (&table)[N], std::string_view member) {
  for (size_t i = 0; i < N; ++i)
    if (member == table[i].member) return i;
  return N;
}

inline constexpr Form kForms[] = {Form::kSaveFile, Form::kUpload, Form::kList};
constexpr bool everyFormIsDense() {
  for (Form f : kForms)
    if (!placesAreDense(kDesign, f) || !placesAreDense(kJewel, f)) return false;
  return true;
}
static_assert(everyFormIsDense(), "in DesignFields.h, give each form's fields the places 0, 1, 2, ... once each");

inline constexpr Order<kDesignRows> kDesignIn[] = {orderIn(kDesign, Form::kSaveFile), orderIn(kDesign, Form::kUpload),
                                                   orderIn(kDesign, Form::kList)};
inline constexpr Order<kJewelRows> kJewelIn[] = {orderIn(kJewel, Form::kSaveFile), orderIn(kJewel, Form::kUpload),
                                                 orderIn(kJewel, Form::kList)};
constexpr const Order<kDesignRows>& designOrder(Form f) { return kDesignIn[size_t(f)]; }
constexpr const Order<kJewelRows>& jewelOrder(Form f) { return kJewelIn[size_t(f)]; }

// The design's values: the design fields of the upload other than the base id, its colour type
// and the jewel count, in upload order (today the nine base colour channels). The compact forms
// keep them as one list: the server's stored design, the autosave's kept design.
constexpr bool ownSlot(std::string_view member) {
  return member == "baseID" || member == "basecolorType" || member == "jitemCnt";
}
constexpr Order<kDesignRows> valueOrderOf() {
  Order<kDesignRows> o;
  for (size_t row : designOrder(Form::kUpload))
    if (!ownSlot(kDesign[row].member)) o.rows[o.count++] = row;
  return o;
}
inline constexpr Order<kDesignRows> kValueOrder = valueOrderOf();
// The place among the design's values of a table row, or kValueOrder.count for another row.
constexpr size_t valueIndexOf(size_t row) {
  for (size_t k = 0; k < kValueOrder.count; ++k)
    if (kValueOrder.rows[k] == row) return k;
  return kValueOrder.count;
}

}  // namespace designfields
