#include "gallery/util_Net.h"

#include "platform/Engine.h"

std::string util_Net::g_uuid;
int32_t util_Net::g_isStart = 0;
int32_t util_Net::g_accountID = 0;
int32_t util_Net::g_netAccCnt = 0;
std::string util_Net::DATA_versionChk_server;

int64_t util_Net::isInit() { return Engine::current().prefs().getInt(KEY_isInit, 0); }
std::string util_Net::getUUID() { return Engine::current().prefs().getString(KEY_UUID, ""); }

Task util_Net::PostUUData(Callback callback) {
  co_await nextFrame();
  callback(DATA_SVSTATUS_ERROR, DATA_ERROR_APP);
}
