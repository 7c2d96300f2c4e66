/*
 * Talks to the gallery server: it builds the URLs, registers the device, and gives the other
 * gallery requests one signed envelope and one reply check. An exchange is posted, awaited in a
 * coroutine and boiled down to a status and an error code for the callback, while the cause of a
 * failure goes to the console. Registration can fill g_uuid, which goes into every check key, so
 * the device id has to be in place before a signed request is posted. The statics are shared by
 * the whole process.
 */
#include "gallery/util_Net.h"

#include <sys/utsname.h>

#include <iostream>
#include <string_view>

#include "common/util/util.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/core/Settings.h"

std::string util_Net::g_uuid;
int32_t util_Net::g_isStart = 0;
int32_t util_Net::g_accountID = 0;
int32_t util_Net::g_netAccCnt = 0;
std::string util_Net::DATA_versionChk_server;

namespace {
std::string osDescription() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

// A reply value of the wrong type stops the reading of a registration reply.
struct WrongType {};

// Why an exchange with the gallery failed, on the command line (in a browser, its console):
// the panel the user sees only says "Server connection failure". `unexpected` says what was
// wrong with an answer that came.
void tellCause(const HttpRequest& req, const std::string& unexpected) {
  // A network error is looked at first because there is then no answer to judge. A status other
  // than 200 comes before `unexpected`, so an HTML page sent with status 500 reads as "HTTP 500",
  // not as bad JSON.
  std::string cause;
  if (req.networkError) cause = std::string(HttpClient::describe(req.failure)) + " (" + req.error + ")";
  else if (req.status != 200) cause = "unexpected reply (HTTP " + std::to_string(req.status) + ")";
  else cause = std::string("unexpected reply (") + (unexpected.empty() ? "an empty body" : unexpected) + ")";
  // The browser's console shows standard output as log lines; its error lines are for faults.
  (hostIsDesktop() ? std::cerr : std::cout)
      << "lumitrove: the gallery server " << util_Net::DATA_HOSTURL() << ": " << cause << std::endl;
}

// Strict on type: the text "1" and the fraction 1.0 both throw instead of being converted.
int64_t intOf(const Json& j) {
  if (!j.is_number_integer()) throw WrongType{};
  return j.get<int64_t>();
}
std::string textOf(const Json& j) {
  if (!j.is_string()) throw WrongType{};
  return j.get<std::string>();
}
}  // namespace

std::string util_Net::DATA_HOSTURL() { return Settings::active().serverUrl; }
std::string util_Net::siteUrl(const std::string& baseUrl) {
  std::string site = baseUrl;
  while (!site.empty() && site.back() == '/') site.pop_back();
  constexpr std::string_view kScripts = "/tiara";
  if (site.size() >= kScripts.size() && site.compare(site.size() - kScripts.size(), kScripts.size(), kScripts) == 0)
    site.resize(site.size() - kScripts.size());
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

std::string util_Net::designLink(int64_t infoNo) { return siteUrl(DATA_HOSTURL()) + "/d/" + std::to_string(infoNo); }

std::string util_Net::getAddPrm() { return "?t=" + util::GetUnixTimeString(); }
int64_t util_Net::isInit() { return Engine::current().prefs().getInt(KEY_isInit, 0); }
std::string util_Net::getUUID() { return Engine::current().prefs().getString(KEY_UUID, ""); }

// Serves both directions: postSigned signs with it and validateSigned recomputes it from the
// reply's time. The parts are joined in this order without separators, and a change of g_uuid
// between request and reply makes the check fail.
std::string util_Net::getNetChkKey(const std::string& timeText) {
  return util::calcMd5(timeText + g_uuid + Settings::active().checkKey);
}

// The saved preferences are untouched, so getUUID() and isInit() still answer as before.
void util_Net::resetState() {
  g_uuid.clear();
  g_isStart = 0;
  g_accountID = 0;
  g_netAccCnt = 0;
  DATA_versionChk_server.clear();
}

Task util_Net::PostUUData(Callback callback) {
  int64_t status = DATA_SVSTATUS_SUCCESS;
  int32_t code = DATA_ERROR_SUCCESS;
  int64_t issued = 0;
  std::string received;
  const FormFields fields = {
      {"uuid", g_uuid}, {"osInfo", osDescription()}, {"sendtime", util::GetUnixTimeString()}, {"OS", "20"}};
  // The script name is appended directly, so the base URL has to end in "/".
  auto req = Engine::current().http().post(DATA_HOSTURL() + "app_init.php" + getAddPrm(), fields, kTimeoutSeconds);
  co_await waitFor(req);

  std::string unexpected;
  if (req->networkError || req->body.empty()) {
    code = DATA_ERROR_DATA;
    tellCause(*req, unexpected);
  } else {
    // With exceptions turned off, malformed text gives a discarded value, which is tested below
    // before any member is read.
    const Json j = Json::parse(req->body, nullptr, false);
    try {
      if (j.is_discarded() || !j.is_object()) throw WrongType{};
      if (!j.contains("retstatus")) {
        code = DATA_ERROR_DATA;
        unexpected = "no \"retstatus\"";
      } else {
        status = intOf(j["retstatus"]);
        if (j.contains("errorstatus")) code = int32_t(intOf(j["errorstatus"]));
      }
      if (status == DATA_SVSTATUS_SUCCESS) {
        // A missing field sets the error but does not stop the others from being read, so the
        // version label and account number can be updated by a reply that ends as an error.
        if (j.contains("isInitApp")) issued = intOf(j["isInitApp"]);
        else code = DATA_ERROR_DATA;
        if (j.contains("versionChk")) DATA_versionChk_server = textOf(j["versionChk"]);
        else code = DATA_ERROR_DATA;
        if (j.contains("uuid")) received = textOf(j["uuid"]);
        else code = DATA_ERROR_DATA;
        if (j.contains("accountID")) g_accountID = int32_t(intOf(j["accountID"]));
        else code = DATA_ERROR_DATA;
        if (code != DATA_ERROR_SUCCESS) unexpected = "a registration without its fields";
      } else {
        code = DATA_ERROR_DATA;
      }
    } catch (const WrongType&) {
      code = DATA_ERROR_DATA;
      unexpected = "not the gallery's JSON";
    }
    if (!unexpected.empty() || req->status != 200) tellCause(*req, unexpected);
  }

  // An id is adopted only on a first registration: none held, none saved, and the server says it
  // issued one. A device that already has an id keeps it, whatever the reply carries.
  if (code == DATA_ERROR_SUCCESS && !received.empty() && g_uuid.empty() && issued == 1 && isInit() == 0) {
    Preferences& prefs = Engine::current().prefs();
    g_uuid = received;
    prefs.setString(KEY_UUID, received);
    prefs.setInt(KEY_isInit, 1);
    if (Status st = prefs.flush(); !st) {
      util::showAppXLog(st.error());
      code = DATA_ERROR_APP;
    }
  }
  // Being started depends on having an id, not on this exchange. With a known id and no network,
  // g_isStart becomes 1 and the callback gets 20000; on a first launch without network, 20000 is
  // replaced by 30000.
  if (!g_uuid.empty()) g_isStart = 1;
  else code = DATA_ERROR_APP;

  if (code != DATA_ERROR_SUCCESS) callback(DATA_SVSTATUS_ERROR, code);
  else callback(status, DATA_ERROR_SUCCESS);
}

std::shared_ptr<HttpRequest> util_Net::postSigned(const std::string& script, const FormFields& fields) {
  // Read once, because the key is computed over exactly the text sent as "sendtime"; a second
  // reading could differ.
  const std::string timeText = util::GetUnixTimeString();
  FormFields all = {{"uuid", g_uuid}, {"chkKey", getNetChkKey(timeText)}, {"sendtime", timeText}};
  all.insert(all.end(), fields.begin(), fields.end());
  return Engine::current().http().post(DATA_HOSTURL() + script + getAddPrm(), all, kTimeoutSeconds);
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first wait.
Task util_Net::signedRequest(std::string script, FormFields fields, bool statusMustBeSuccess, Callback done) {
  auto req = postSigned(script, fields);
  co_await waitFor(req);
  const SignedResult res = validateSigned(*req, statusMustBeSuccess);
  req.reset();
  if (done) done(res.status, res.code);
}

util_Net::SignedResult util_Net::validateSigned(const HttpRequest& req, bool statusMustBeSuccess) {
  SignedResult r;
  if (req.networkError || req.body.empty()) {
    r.code = DATA_ERROR_DATA;
    tellCause(req, "");
  } else {
    r.body = Json::parse(req.body, nullptr, false);
    if (r.body.is_discarded() || !r.body.is_object()) {
      // Leaves a null body instead of a discarded value or an array, so a caller finds either an
      // object or nothing.
      r.body = Json();
      r.code = DATA_ERROR_DATA;
      tellCause(req, "not the gallery's JSON");
    } else {
      const Json& j = r.body;
      // Each step runs whatever an earlier one found; `fault` names the first that failed.
      const char* fault = nullptr;
      auto failed = [&](const char* what) {
        r.code = DATA_ERROR_DATA;
        if (!fault) fault = what;
      };
      if (!j.contains("errorstatus") || !j["errorstatus"].is_number_integer()) {
        failed("no \"errorstatus\"");
      } else {
        // The two fields are separate: errorstatus 1 with errorstatusSub 20001 gives status -1 and
        // code 20001. A later failed step replaces that code with 20000.
        if (j["errorstatus"].get<int64_t>() != 0) r.status = DATA_SVSTATUS_ERROR;
        if (j.contains("errorstatusSub")) {
          if (j["errorstatusSub"].is_number_integer()) r.code = int32_t(j["errorstatusSub"].get<int64_t>());
          else failed("an \"errorstatusSub\" that is no number");
        }
      }
      if (!j.contains("chkKey") || !j["chkKey"].is_string()) failed("no \"chkKey\"");
      else r.serverKey = j["chkKey"].get<std::string>();
      if (!j.contains("sendtime") || !j["sendtime"].is_number_integer()) failed("no \"sendtime\"");
      else r.serverTime = j["sendtime"].get<int64_t>();
      // When the key or time was missing, this compares against the defaults, an empty key and
      // time 0, and fails too; `fault` still names the earlier step.
      if (getNetChkKey(std::to_string(r.serverTime)) != r.serverKey) failed("a reply signed with another check key");
      if (fault) tellCause(req, fault);
    }
  }
  // Status stays 1 when no usable reply came, so callers must look at the code as well.
  if (statusMustBeSuccess && r.status != DATA_SVSTATUS_SUCCESS) r.code = DATA_ERROR_DATA;
  return r;
}
