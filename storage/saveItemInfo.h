#pragma once
// One design as a save record, also the transfer form of gallery designs. A plain value
// record, copied whole wherever it is passed or kept; each copy owns its jewel array.
// Only jewel entries 0 .. jitemCnt - 1 belong to the design.
#include <cstdint>
#include <vector>

#include "storage/saveJewelInfo.h"

struct saveItemInfo {
  static constexpr int32_t kJewelSlots = 100;

  int32_t baseID = 0;
  int32_t basecolorType = 0;
  int32_t baseColor1_r = 0;
  int32_t baseColor1_g = 0;
  int32_t baseColor1_b = 0;
  int32_t baseColor2_r = 0;
  int32_t baseColor2_g = 0;
  int32_t baseColor2_b = 0;
  int32_t baseColor3_r = 0;
  int32_t baseColor3_g = 0;
  int32_t baseColor3_b = 0;
  // Gallery only.
  int32_t goodCnt = 0;
  int64_t infoNo = 0;
  int32_t chkGood = 0;
  int32_t dlcnt = 0;
  int32_t isExist = 0;
  int32_t jitemCnt = 0;
  std::vector<saveJewelInfo> structJewelArr = std::vector<saveJewelInfo>(kJewelSlots);

  bool operator==(const saveItemInfo&) const = default;
};
