/*
 * Gives the current design's process-wide state its storage and starting values, and turns that
 * state into JSON. Since the members are static, toJson() reports whatever they hold at the moment
 * of the call. A reset is handed to DesignModel, because the drawing order and the twin links are
 * kept there and have to go together with the slots.
 */
#include "editor/util_ItemInfo.h"

#include "editor/DesignModel.h"

int32_t util_ItemInfo::g_baseID = 10000;
int32_t util_ItemInfo::g_basecolorType = 1;
Color util_ItemInfo::g_baseColor1 = util_ItemInfo::defaultBaseColor1();
Color util_ItemInfo::g_baseColor2 = util_ItemInfo::defaultBaseColor2();
Color util_ItemInfo::g_baseColor3 = util_ItemInfo::defaultBaseColor3();
int32_t util_ItemInfo::g_jewelcolorType = 1;
Color util_ItemInfo::g_jewelColor1 = util_ItemInfo::defaultJewelColor1();
int32_t util_ItemInfo::m_nowItemCnt = 0;
std::array<structJewel, util_ItemInfo::MAXItemCnt> util_ItemInfo::g_structJewelArr{};
// All false at start, so no slot is in use. A record in g_structJewelArr counts only while the
// flag at the same index is true.
std::array<bool, util_ItemInfo::MAXItemCnt> util_ItemInfo::g_objsExist{};

void util_ItemInfo::resetData() { DesignModel::current().reset(); }

namespace {
Json colorJson(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
}  // namespace

Json util_ItemInfo::toJson() {
  Json jewels = Json::array();
  for (int i = 0; i < MAXItemCnt; ++i) {
    // Jewels keep their slots, so there can be gaps: with slots 0 and 2 in use the array gets two
    // entries, marked "slot" 0 and 2.
    if (!g_objsExist[size_t(i)]) continue;
    const structJewel& j = g_structJewelArr[size_t(i)];
    jewels.push_back({{"slot", i},
                      {"itemID", j.itemID},
                      {"itemColortype", j.itemColortype},
                      {"scale", j.scale},
                      {"pos", Json::array({j.pos.x, j.pos.y})},
                      {"rotate", j.rotate},
                      {"itemColor1", colorJson(j.itemColor1)},
                      {"itemColor2", colorJson(j.itemColor2)},
                      {"indexPos", j.indexPos},
                      {"itemAddID", j.itemAddID}});
  }
  // m_nowItemCnt is written as stored, not counted from the jewels above.
  return {{"baseID", g_baseID},
          {"basecolorType", g_basecolorType},
          {"baseColor1", colorJson(g_baseColor1)},
          {"baseColor2", colorJson(g_baseColor2)},
          {"baseColor3", colorJson(g_baseColor3)},
          {"jewelcolorType", g_jewelcolorType},
          {"jewelColor1", colorJson(g_jewelColor1)},
          {"m_nowItemCnt", m_nowItemCnt},
          {"jewels", jewels}};
}
