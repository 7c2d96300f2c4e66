#pragma once
// A posted design as the server stores and lists it. The server keeps a design's values by
// their place in the upload form (platform/core/DesignFields.h), so a field added to that table
// is taken, stored and listed with no other change here.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/DesignFields.h"
#include "server/DesignJewel.h"

namespace designrows {
// Design fields of the upload that are not among Design::values: the base id and colour type
// have columns of their own, and the jewel count is the length of the jewel list.
constexpr bool ownMember(std::string_view member) {
  return member == "baseID" || member == "basecolorType" || member == "jitemCnt";
}
// The table rows of Design::values, in upload order.
constexpr auto valueRows() {
  std::array<size_t, designfields::kDesignRows> rows{};
  size_t n = 0;
  for (size_t row : designfields::designOrder(designfields::Form::kUpload))
    if (!ownMember(designfields::kDesign[row].member)) rows[n++] = row;
  return std::pair{rows, n};
}
inline constexpr size_t kValueCount = valueRows().second;
// The place in Design::values of a table row, or kValueCount for a row not kept there.
constexpr size_t valueIndexOf(size_t row) {
  const auto [rows, n] = valueRows();
  for (size_t k = 0; k < n; ++k)
    if (rows[k] == row) return k;
  return kValueCount;
}
}  // namespace designrows

struct Design {
  static constexpr int kMaxJewels = designfields::kMaxJewels;

  int32_t baseId = 0;
  int32_t baseColorType = 1;
  // The other design fields of the upload in upload order: baseColor1_r, 1_g, 1_b, 2_r, 2_g,
  // 2_b, 3_r, 3_g, 3_b, fixed-point.
  std::array<int32_t, designrows::kValueCount> values{};
  std::vector<DesignJewel> jewels;

  bool operator==(const Design&) const = default;
};
