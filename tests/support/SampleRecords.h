#pragma once
// Sample designs for the tests, built in one place: records whose values tell their fields
// apart, so a value read into or written from the wrong member shows.
#include <cstdint>

#include "editor/structJewel.h"
#include "storage/saveItemInfo.h"

namespace lumitest {

// A placed jewel with the values a test names; its slot and edit id are left at 0.
inline structJewel sampleJewel(int32_t id, int32_t colorType, float scale, float rotate, Vec2 pos, Color c1,
                               Color c2 = {0, 0, 0, 0}) {
  structJewel j;
  j.itemID = id;
  j.itemColortype = colorType;
  j.scale = scale;
  j.rotate = rotate;
  j.pos = pos;
  j.itemColor1 = c1;
  j.itemColor2 = c2;
  return j;
}

// A design whose every field differs from the others: base colours from 1000 * seed + 11 on,
// jewels of the catalogue from 100000 on, each value a step apart.
inline saveItemInfo sampleRecord(int32_t baseID, int32_t jewels, int32_t seed = 0) {
  saveItemInfo r;
  r.baseID = baseID;
  r.basecolorType = 3;
  int32_t v = 1000 * seed + 11;
  for (int32_t* f : {&r.baseColor1_r, &r.baseColor1_g, &r.baseColor1_b, &r.baseColor2_r, &r.baseColor2_g,
                     &r.baseColor2_b, &r.baseColor3_r, &r.baseColor3_g, &r.baseColor3_b})
    *f = v++;
  r.jitemCnt = jewels;
  for (int32_t j = 0; j < jewels; ++j) {
    saveJewelInfo& w = r.structJewelArr[size_t(j)];
    w.itemID = 100000 + j;
    w.itemColortype = 1 + j % 3;
    w.scale = 50000 + j;
    w.posX = -1250000 + 7 * j + seed;
    w.posY = 3300000 - 13 * j;
    w.rotate = -500000 + j;
    w.itemColor1_r = 10 + j;
    w.itemColor1_g = 20 + j;
    w.itemColor1_b = 30 + j;
    w.itemColor2_r = 40 + j;
  }
  return r;
}

// A design of a gallery page: a sample design on base 10000 with the listing's numbers.
inline saveItemInfo galleryRecord(int64_t infoNo, int32_t jewels, int32_t goodCnt = 3, int32_t chkGood = 0) {
  saveItemInfo r = sampleRecord(10000, jewels, int32_t(infoNo % 1000));
  r.infoNo = infoNo;
  r.goodCnt = goodCnt;
  r.chkGood = chkGood;
  r.dlcnt = 9;
  return r;
}

}  // namespace lumitest
