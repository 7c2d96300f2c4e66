#pragma once
// The compact stored form of a design's colours and jewels: one blob per design, so a page of
// six designs is six rows with no join. Layout: Design::values (the 9 base colour channels),
// then DesignJewel::values (12) per jewel, each a little-endian 32-bit integer. Base id and
// colour type live in their own columns. A field added to the design field table changes the
// layout, so the designs already stored then need rewriting.
#include <string>
#include <string_view>

#include "platform/core/Result.h"
#include "server/store/Design.h"

class DesignBlob {
 public:
  static std::string encode(const Design& design);
  // Fills the colours and jewels of `design`; fails on a blob of impossible length.
  static Status decode(std::string_view blob, Design& design);
};
