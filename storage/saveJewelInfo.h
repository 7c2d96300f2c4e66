#pragma once
// One jewel of a design as a save record: every float of the design model held as a fixed-point
// integer (the float times 100000, truncated toward zero). A plain value record. Its members are
// the rows of LUMI_JEWEL_FIELDS (platform/core/DesignFields.h), in this order: itemID,
// itemColortype, scale, posX, posY, rotate, itemColor1_r/_g/_b and itemColor2_r/_g/_b (carried
// in records, for gallery transfers and previews, but not kept in the save file).
#include <cstdint>

#include "platform/core/DesignFields.h"

struct saveJewelInfo {
#define LUMI_RECORD_MEMBER(name, type, ...) type name = 0;
  LUMI_JEWEL_FIELDS(LUMI_RECORD_MEMBER)
#undef LUMI_RECORD_MEMBER

  bool operator==(const saveJewelInfo&) const = default;
};
