#pragma once
// The one current design's base and its colours, the colour of the next jewel, and up to 100
// jewels in fixed slots, in process-wide static state. It outlives the editor screen. Edits go
// through DesignModel, which stores them here and adds the drawing order and the twin links;
// resetData() is its reset.
#include <array>
#include <cstdint>

#include "editor/structJewel.h"
#include "platform/Math.h"
#include "platform/core/Json.h"

class util_ItemInfo {
 public:
  static constexpr int32_t MAXItemCnt = 100;

  static int32_t g_baseID;
  static int32_t g_basecolorType;
  static Color g_baseColor1;
  static Color g_baseColor2;
  static Color g_baseColor3;
  static int32_t g_jewelcolorType;
  static Color g_jewelColor1;
  static int32_t m_nowItemCnt;
  static std::array<structJewel, MAXItemCnt> g_structJewelArr;
  static std::array<bool, MAXItemCnt> g_objsExist;

  static void resetData();
  // The model as JSON, with the jewels of the slots in use.
  static Json toJson();

  static Color defaultBaseColor1() { return Color::rgb255(90, 95, 105); }
  static Color defaultBaseColor2() { return Color::rgb255(137, 110, 36); }
  static Color defaultBaseColor3() { return Color::rgb255(87, 101, 115); }
  static Color defaultJewelColor1() { return Color::rgb255(0, 10, 75); }
};
