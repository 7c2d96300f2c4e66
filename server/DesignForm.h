#pragma once
// The wire names of a design and the checks an uploaded design must pass. The upload sends a
// jewel field as "jw" + name + jewel index; a list reply as "jw" + design index + name + jewel
// index.
#include <array>

#include "platform/core/PartsCatalogue.h"
#include "server/Design.h"
#include "server/FormBody.h"
#include "server/Outcome.h"

class DesignForm {
 public:
  static constexpr std::array<const char*, 9> kBaseColorNames = {
      "baseColor1_r", "baseColor1_g", "baseColor1_b", "baseColor2_r", "baseColor2_g",
      "baseColor2_b", "baseColor3_r", "baseColor3_g", "baseColor3_b"};
  static constexpr std::array<const char*, 12> kJewelNames = {
      "itemID",       "itemColortype", "scale",        "rotate",       "posX",         "posY",
      "itemColor1_r", "itemColor1_g",  "itemColor1_b", "itemColor2_r", "itemColor2_g", "itemColor2_b"};
  static constexpr int kMaxChannel = 100000;

  // Every field present once, an integer in its range, and every part id in the catalogue.
  // Jewel fields beyond "jitemCnt" are ignored.
  static Outcome<Design> read(const FormBody& form, const PartsCatalogue& catalogue);
};
