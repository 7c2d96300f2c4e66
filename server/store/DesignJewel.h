#pragma once
// One jewel of a posted design, in wire form: every float is fixed-point (times 100000).
#include <array>
#include <cstdint>

#include "platform/core/DesignFields.h"

struct DesignJewel {
  static constexpr size_t kValueCount = designfields::jewelOrder(designfields::Form::kUpload).count;
  // In upload order: itemID, itemColortype, scale, rotate, posX, posY,
  // itemColor1_r, _g, _b, itemColor2_r, _g, _b.
  std::array<int32_t, kValueCount> values{};

  int32_t itemId() const {
    return values[size_t(designfields::kJewel[designfields::rowOf(designfields::kJewel, "itemID")].upload.place)];
  }
  bool operator==(const DesignJewel&) const = default;
};
