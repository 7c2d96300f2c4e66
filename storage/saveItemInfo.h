#pragma once
// One design as a save record, also the transfer form of gallery designs. A plain value
// record, copied whole wherever it is passed or kept; each copy owns its jewel array.
// Only jewel entries 0 .. jitemCnt - 1 belong to the design.
//
// Its integer members are the rows of LUMI_DESIGN_FIELDS (platform/core/DesignFields.h), in this
// order: baseID, basecolorType, baseColor1_r .. baseColor3_b (nine channels), then the gallery's
// goodCnt, infoNo (64-bit), chkGood and dlcnt, then isExist and jitemCnt.
#include <cstdint>
#include <vector>

#include "platform/core/DesignFields.h"
#include "storage/saveJewelInfo.h"

struct saveItemInfo {
  static constexpr int32_t kJewelSlots = designfields::kMaxJewels;

#define LUMI_RECORD_MEMBER(name, type, ...) type name = 0;
  LUMI_DESIGN_FIELDS(LUMI_RECORD_MEMBER)
#undef LUMI_RECORD_MEMBER
  std::vector<saveJewelInfo> structJewelArr = std::vector<saveJewelInfo>(kJewelSlots);

  bool operator==(const saveItemInfo&) const = default;
};
