#include "storage/util_SaveData.h"

int32_t util_SaveData::g_isStart = 0;
int32_t util_SaveData::g_TtrEnd = 0;
int32_t util_SaveData::g_saveCnt = 0;

bool util_SaveData::initData() { return true; }
