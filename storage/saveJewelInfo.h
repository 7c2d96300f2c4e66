#pragma once
// One jewel of a design as a save record: every float of the design model held as a fixed-point
// integer (the float times 100000, truncated toward zero). A plain value record.
#include <cstdint>

struct saveJewelInfo {
  int32_t itemID = 0;
  int32_t itemColortype = 0;
  int32_t scale = 0;
  int32_t posX = 0;
  int32_t posY = 0;
  int32_t rotate = 0;
  int32_t itemColor1_r = 0;
  int32_t itemColor1_g = 0;
  int32_t itemColor1_b = 0;
  // Carried in records (gallery transfers, previews) but not kept in the save file.
  int32_t itemColor2_r = 0;
  int32_t itemColor2_g = 0;
  int32_t itemColor2_b = 0;

  bool operator==(const saveJewelInfo&) const = default;
};
