#pragma once
// A posted design as the server stores and lists it.
#include <array>
#include <cstdint>
#include <vector>

#include "server/DesignJewel.h"

struct Design {
  static constexpr int kMaxJewels = 100;

  int32_t baseId = 0;
  int32_t baseColorType = 1;
  // baseColor1_r, 1_g, 1_b, 2_r, 2_g, 2_b, 3_r, 3_g, 3_b, fixed-point.
  std::array<int32_t, 9> baseColors{};
  std::vector<DesignJewel> jewels;

  bool operator==(const Design&) const = default;
};
