#pragma once
// Everything the app shares with its data server: the base URL, the check key that signs
// requests, the error codes, the device id and the server's version label.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Task.h"

class util_Net {
 public:
  static constexpr const char* KEY_UUID = "var_01_UUID";
  static constexpr const char* KEY_isInit = "strInitNet";
  static constexpr const char* KEY_UploadTime = "var_01_UploadTime";
  static constexpr const char* KEY_CautionShow = "var_01_CautionShow";
  static constexpr const char* DATA_versionChk = "var.1";

  static constexpr int64_t DATA_SVSTATUS_SUCCESS = 1;
  static constexpr int64_t DATA_SVSTATUS_ERROR = -1;
  static constexpr int32_t DATA_ERROR_SUCCESS = 0;
  static constexpr int32_t DATA_ERROR_MAINT = 10000;
  static constexpr int32_t DATA_ERROR_DATA = 20000;
  static constexpr int32_t DATA_ERROR_UPDATE = 20001;
  static constexpr int32_t DATA_ERROR_APP = 30000;
  static constexpr int32_t DATA_ERROR_WEBGL = 40000;

  static std::string g_uuid;
  static int32_t g_isStart;
  static int32_t g_accountID;
  static int32_t g_netAccCnt;
  static std::string DATA_versionChk_server;

  static int64_t isInit();
  static std::string getUUID();

  using Callback = std::function<void(int64_t retStatus, int32_t retCode)>;
  // The registration task; the caller runs it as its own task.
  static Task PostUUData(Callback callback);
};
