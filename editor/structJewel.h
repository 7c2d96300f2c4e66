#pragma once
// One placed jewel of a design: a plain value record, copied whole wherever it is kept.
#include <cstdint>
#include <string>

#include "platform/Math.h"

struct structJewel {
  int32_t itemID = 0;
  int32_t itemColortype = 0;
  float scale = 0;
  Vec2 pos;          // centre in jewel-layer units, y up
  float rotate = 0;  // degrees, counter-clockwise
  std::string name;  // never filled
  Color itemColor1{0, 0, 0, 0};
  Color itemColor2{0, 0, 0, 0};
  int32_t indexPos = 0;   // the model slot that holds it
  int32_t itemAddID = 0;  // edit id on its canvas
};
