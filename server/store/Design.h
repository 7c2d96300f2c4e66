#pragma once
// A posted design as the server stores and lists it. The server keeps a design's values by
// their place in the upload form (platform/core/DesignFields.h), so a field added to that table
// is taken, stored and listed with no other change here.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/DesignFields.h"
#include "server/store/DesignJewel.h"

struct Design {
  static constexpr int kMaxJewels = designfields::kMaxJewels;

  int32_t baseId = 0;
  int32_t baseColorType = 1;
  // The design's values (designfields::kValueOrder): baseColor1_r, 1_g, 1_b, 2_r, 2_g, 2_b, 3_r,
  // 3_g, 3_b, fixed-point.
  std::array<int32_t, designfields::kValueOrder.count> values{};
  std::vector<DesignJewel> jewels;

  // Channel `channel` (0 red, 1 green, 2 blue) of base colour `layer` (0 to 2).
  int32_t baseColor(size_t layer, size_t channel) const { return values[kFirstChannel + 3 * layer + channel]; }

  bool operator==(const Design&) const = default;

 private:
  static constexpr size_t kFirstChannel =
      designfields::valueIndexOf(designfields::rowOf(designfields::kDesign, "baseColor1_r"));
  static_assert(designfields::valueIndexOf(designfields::rowOf(designfields::kDesign, "baseColor3_b")) ==
                    kFirstChannel + 8,
                "the nine base colour channels stand together among the design's values");
};
