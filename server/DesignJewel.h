#pragma once
// One jewel of a posted design, in wire form: every float is fixed-point (times 100000).
#include <array>
#include <cstdint>

struct DesignJewel {
  // In wire order: itemID, itemColortype, scale, rotate, posX, posY,
  // itemColor1_r, _g, _b, itemColor2_r, _g, _b.
  std::array<int32_t, 12> values{};

  int32_t itemId() const { return values[0]; }
  bool operator==(const DesignJewel&) const = default;
};
