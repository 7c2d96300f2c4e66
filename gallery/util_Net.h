#pragma once
// Everything the app shares with its data server: the base URL, the check key that signs
// requests, the error codes, the device id and the server's version label, the registration
// request, and the signed envelope and reply validation that every gallery request uses.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/HttpClient.h"
#include "platform/Task.h"
#include "platform/core/Json.h"

class util_Net {
 public:
  static constexpr const char* KEY_UUID = "var_01_UUID";
  static constexpr const char* KEY_isInit = "strInitNet";
  static constexpr const char* KEY_UploadTime = "var_01_UploadTime";
  static constexpr const char* KEY_CautionShow = "var_01_CautionShow";
  static constexpr const char* DATA_versionChk = "var.1";
  static constexpr long kTimeoutSeconds = 12;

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

  // The base URL and the check key come from the settings.
  static std::string DATA_HOSTURL();
  static std::string getAddPrm();
  // Where the server's web pages live: a base URL without its scripts' "tiara/" path and
  // without a trailing "/" ("http://host:8765/tiara/" gives "http://host:8765").
  static std::string siteUrl(const std::string& baseUrl);
  // The web page of a posted design: siteUrl of the base URL, "/d/" and its number.
  static std::string designLink(int64_t infoNo);
  static int64_t isInit();
  static std::string getUUID();
  static std::string getNetChkKey(const std::string& timeText);

  using Callback = std::function<void(int64_t retStatus, int32_t retCode)>;
  // The registration task; the caller runs it as a task of its own.
  static Task PostUUData(Callback callback);

  // Posts to a signed script: "uuid", "chkKey" and "sendtime" first, then `fields`.
  static std::shared_ptr<HttpRequest> postSigned(const std::string& script, const FormFields& fields);

  // What a signed reply came to. `body` is the parsed reply (an object) when there was one.
  // NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves are those of Json and std::string
  struct SignedResult {
    int64_t status = 1;
    int32_t code = 0;
    int64_t serverTime = 0;
    std::string serverKey;
    Json body;
  };
  // A task that posts to a signed script, validates the answer and hands (status, code) to
  // `done` (which may be empty). Run it as a task of the panel it reports to: hiding or
  // destroying that panel ends it before `done` runs.
  static Task signedRequest(std::string script, FormFields fields, bool statusMustBeSuccess, Callback done);

  // Validates a finished signed request. `statusMustBeSuccess` adds the last step of the
  // list and action requests: a result status other than 1 becomes error 20000.
  static SignedResult validateSigned(const HttpRequest& req, bool statusMustBeSuccess);

  // Clears the process state (tests).
  static void resetState();
};
