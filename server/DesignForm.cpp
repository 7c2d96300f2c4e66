/*
 * Turns an upload form into a Design, or into the first refusal met. read() takes the base fields,
 * then the jewel count, then each jewel, and checks each number against its range before narrowing
 * it to 32 bits. Part ids must also be in the catalogue.
 */
#include "server/DesignForm.h"

#include <limits>

namespace {
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Row k of the table below bounds the field named by kJewelNames[k], so both tables must keep the
// same order. For example, row 3 is the rotation: 360 degrees times 100000 is 36000000.
struct Range {
  int64_t lo, hi;
};
// Scale: up to 10.0 (the editor stops just past 6.0); rotation: within one turn either way;
// positions: dragging is unbounded, so any 32-bit value.
constexpr std::array<Range, 12> kJewelRanges = {{{0, kInt32Max},
                                                 {1, 3},
                                                 {1, 1000000},
                                                 {-36000000, 36000000},
                                                 {kInt32Min, kInt32Max},
                                                 {kInt32Min, kInt32Max},
                                                 {0, DesignForm::kMaxChannel},
                                                 {0, DesignForm::kMaxChannel},
                                                 {0, DesignForm::kMaxChannel},
                                                 {0, DesignForm::kMaxChannel},
                                                 {0, DesignForm::kMaxChannel},
                                                 {0, DesignForm::kMaxChannel}}};
}  // namespace

Outcome<Design> DesignForm::read(const FormBody& form, const PartsCatalogue& catalogue) {
  Design d;
  auto base = form.integer("baseID", 0, kInt32Max);
  if (!base) return {base.code(), base.reason()};
  auto colorType = form.integer("basecolorType", 1, 3);
  if (!colorType) return {colorType.code(), colorType.reason()};
  for (size_t i = 0; i < kBaseColorNames.size(); ++i) {
    auto v = form.integer(kBaseColorNames[i], 0, kMaxChannel);
    if (!v) return {v.code(), v.reason()};
    d.baseColors[i] = static_cast<int32_t>(v.value());
  }
  // The count is bounded before the resize, so a form cannot ask for more than kMaxJewels jewels.
  auto count = form.integer("jitemCnt", 0, Design::kMaxJewels);
  if (!count) return {count.code(), count.reason()};
  d.jewels.resize(static_cast<size_t>(count.value()));
  for (size_t j = 0; j < d.jewels.size(); ++j) {
    for (size_t k = 0; k < kJewelNames.size(); ++k) {
      // The index goes last in an upload: the scale of jewel 2 is "jwscale2".
      auto v = form.integer(std::string("jw") + kJewelNames[k] + std::to_string(j), kJewelRanges[k].lo,
                            kJewelRanges[k].hi);
      if (!v) return {v.code(), v.reason()};
      d.jewels[j].values[k] = static_cast<int32_t>(v.value());
    }
    if (!catalogue.hasJewel(d.jewels[j].itemId()))
      return {DetailCode::kUnknownPart, "jewel " + std::to_string(j) + " names an unknown part"};
  }
  // The base id is looked up last, so a form with both an unknown jewel and an unknown base is
  // refused for the jewel.
  if (!catalogue.hasBase(static_cast<int>(base.value()))) return {DetailCode::kUnknownPart, "unknown base id"};
  d.baseId = static_cast<int32_t>(base.value());
  d.baseColorType = static_cast<int32_t>(colorType.value());
  return d;
}
