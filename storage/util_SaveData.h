#pragma once
// The save-slot table and its two files (save file and check file). Static state, one table
// per process.
#include <array>
#include <cstdint>
#include <string>

class util_SaveData {
 public:
  static constexpr const char* KEY_KeyInitFile = "strKeyInitFile";
  static constexpr const char* KEY_KeyTtrEnd = "strKeyTtrEnd";

  static int32_t g_isStart;
  static int32_t g_TtrEnd;
  static int32_t g_saveCnt;

  // Prepares the table and loads it from the files (or creates them on the first run).
  static bool initData();
};
