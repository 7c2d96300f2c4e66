/*
 * Answers the gallery's requests: each handler takes a parsed form and returns the JSON to send.
 * registerDevice() stands apart, with no signature check and its own reply shape. The others first
 * pass authenticate(), which yields the caller's uuid and account, then check their own fields,
 * call the store and wrap the outcome with reply() or refuse(). Failures travel as codes inside
 * the JSON, with the reason going only to the log.
 */
#include "server/GalleryService.h"

#include <chrono>
#include <limits>

#include "server/DesignForm.h"
#include "server/DeviceId.h"
#include "server/JsonAppender.h"
#include "server/Signature.h"

GalleryService::GalleryService(const ServerConfig& config, const PartsCatalogue& catalogue, Store& store,
                               Clock clock, std::function<void(const std::string&)> log)
    : config_(config), catalogue_(catalogue), store_(store), clock_(std::move(clock)), log_(std::move(log)) {}

GalleryService::Clock GalleryService::systemClock() {
  return [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
}

// Builds the signed envelope shared by the replies other than registration's. The clock is read
// once, so the sendtime sent and the one signed in chkKey are the same second. An empty uuid signs
// for no device, as when the caller has not been verified. The members of extra, which must be a
// JSON object, follow the envelope's own.
Json GalleryService::reply(DetailCode code, const std::string& uuid, Json extra) {
  std::string now = std::to_string(clock_());
  Json j = Json::object();
  j["errorstatus"] = code == DetailCode::kSuccess ? 0 : 1;
  j["errorstatusSub"] = ::code(code);
  j["sendtime"] = std::stoll(now);
  j["chkKey"] = Signature::of(now, uuid, config_.checkKey);
  JsonAppender members(j);
  for (auto& [k, v] : extra.get_ref<Json::object_t&>()) members.add(k, std::move(v));
  return j;
}

// Logs the reason and replies with the code alone. signFor is the uuid the reply is signed for.
Json GalleryService::refuse(const char* script, DetailCode code, const std::string& reason,
                            const std::string& signFor) {
  if (log_) log_(std::string(script) + ": refused (" + std::to_string(::code(code)) + "): " + reason);
  return reply(code, signFor);
}

Json GalleryService::tooLarge() { return refuse("request", DetailCode::kBodyTooLarge, "body over the size limit", ""); }

// Refusals here differ from refuse(): retstatus is -1, errorstatus holds the detail code itself,
// and there is no chkKey.
Json GalleryService::registerDevice(const FormBody& form) {
  auto refused = [&](DetailCode c, const std::string& reason) {
    if (log_) log_("app_init: refused (" + std::to_string(::code(c)) + "): " + reason);
    Json j = Json::object();
    j["retstatus"] = -1;
    j["errorstatus"] = ::code(c);
    return j;
  };
  // A missing or repeated uuid is refused, but one that is present and empty asks for a new id. A
  // well-formed id goes to the store as given.
  const std::string* given = form.text("uuid");
  if (!given) return refused(DetailCode::kBadField, "field uuid is missing or repeated");
  bool issue = given->empty();
  std::string uuid = *given;
  if (issue) {
    auto fresh = DeviceId::generate();
    if (!fresh) return refused(DetailCode::kDataError, fresh.error());
    uuid = fresh.value();
  } else if (!DeviceId::wellFormed(uuid)) {
    return refused(DetailCode::kUnknownDevice, "malformed device id");
  }
  auto reg = store_.registerDevice(uuid, clock_());
  if (!reg) return refused(DetailCode::kDataError, reg.error());
  Json j = Json::object();
  j["retstatus"] = 1;
  j["errorstatus"] = 0;
  // 1 only when the id was generated during this call, so the client can tell a new id from its
  // own sent back.
  j["isInitApp"] = issue ? 1 : 0;
  j["versionChk"] = kVersionLabel;
  j["uuid"] = uuid;
  j["accountID"] = reg->accountId;
  return j;
}

// Checks run in order: id shape, signature, registration, then time. Refusals up to the signature
// check are signed for an empty uuid, later ones for the caller's. Each refusal is logged here, so
// callers pass it to reply(); refuse() would log it twice.
std::variant<GalleryService::Caller, GalleryService::Refusal> GalleryService::authenticate(const FormBody& form,
                                                                                         const char* script) {
  auto refusal = [&](DetailCode c, const std::string& reason, const std::string& signFor) {
    if (log_) log_(std::string(script) + ": refused (" + std::to_string(::code(c)) + "): " + reason);
    return Refusal{c, signFor};
  };
  const std::string* uuid = form.text("uuid");
  if (!uuid || !DeviceId::wellFormed(*uuid)) return refusal(DetailCode::kUnknownDevice, "malformed device id", "");
  const std::string* sendtime = form.text("sendtime");
  const std::string* chkKey = form.text("chkKey");
  if (!sendtime || !chkKey) return refusal(DetailCode::kBadCheckKey, "unsigned request", "");
  // The signature covers sendtime as the text received, so it is compared before that text is read
  // as a number.
  if (!Signature::matches(*chkKey, Signature::of(*sendtime, *uuid, config_.checkKey)))
    return refusal(DetailCode::kBadCheckKey, "check key mismatch", "");
  auto account = store_.findDevice(*uuid);
  if (!account) return refusal(DetailCode::kDataError, account.error(), *uuid);
  if (!account.value()) return refusal(DetailCode::kUnknownDevice, "unregistered device", *uuid);
  int64_t now = clock_();
  // The full 64-bit range leaves only the number's form to check here; the window below judges its
  // value.
  auto t = form.integer("sendtime", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  if (!t) return refusal(t.code(), t.reason(), *uuid);
  // The window is wide because sendtime may be a local clock's reading rather than UTC. With a
  // skew of 60, it runs from now - kBehindUtc - 60 to now + kAheadOfUtc + 60, both ends accepted.
  if (t.value() < now - kBehindUtc - config_.clockSkewSeconds || t.value() > now + kAheadOfUtc + config_.clockSkewSeconds)
    return refusal(DetailCode::kStaleTime, "sendtime outside every time zone", *uuid);
  return Caller{*uuid, **account};
}

Json GalleryService::list(const FormBody& form) {
  const char* script = "app_getDataListTiara";
  auto auth = authenticate(form, script);
  if (auto* r = std::get_if<Refusal>(&auth)) return reply(r->code, r->signFor);
  const Caller& caller = std::get<Caller>(auth);
  auto perPage = form.integer("PAGEITEMCNT", 1, 6);
  if (!perPage) return refuse(script, perPage.code(), perPage.reason(), caller.uuid);
  auto page = form.integer("pageCnt", 1, config_.maxPage);
  if (!page) return refuse(script, page.code(), page.reason(), caller.uuid);
  // The range check keeps the cast to Store::Sort below to the values 1 to 4.
  auto mode = form.integer("selectMode", 1, 4);
  if (!mode) return refuse(script, mode.code(), mode.reason(), caller.uuid);

  // Pages count from 1 and the store takes the number of designs to skip: page 3 at 6 a page skips
  // 12.
  auto result = store_.list(static_cast<Store::Sort>(mode.value()), (page.value() - 1) * perPage.value(),
                            static_cast<int>(perPage.value()), caller.account);
  if (!result) return refuse(script, DetailCode::kDataError, result.error(), caller.uuid);

  Json j = Json::object();
  JsonAppender out(j);
  out.add("ttlCnt", result->total);
  // getCnt is the number of designs in this reply, and so the bound for the numbered names that
  // follow.
  out.add("getCnt", result->designs.size());
  for (size_t i = 0; i < result->designs.size(); ++i) {
    const Store::Listed& l = result->designs[i];
    // The reply is flat, so each name carries the design's place on the page, not its infoNo. The
    // first design's likes are "goodCnt0", and the scale of its jewel 2 is "jw0scale2".
    const std::string n = std::to_string(i);
    out.add("infoNo" + n, l.infoNo);
    out.add("baseID" + n, l.design.baseId);
    out.add("basecolorType" + n, l.design.baseColorType);
    for (size_t k = 0; k < DesignForm::kBaseColorNames.size(); ++k)
      out.add(DesignForm::kBaseColorNames[k] + n, l.design.baseColors[k]);
    out.add("goodCnt" + n, l.likes);
    out.add("chkGood" + n, l.likedByViewer ? 1 : 0);
    out.add("dlcnt" + n, l.downloads);
    out.add("jitemCnt" + n, l.design.jewels.size());
    for (size_t jw = 0; jw < l.design.jewels.size(); ++jw) {
      const std::string suffix = std::to_string(jw);
      for (size_t k = 0; k < DesignForm::kJewelNames.size(); ++k)
        out.add("jw" + n + DesignForm::kJewelNames[k] + suffix, l.design.jewels[jw].values[k]);
    }
  }
  return reply(DetailCode::kSuccess, caller.uuid, std::move(j));
}

// The common path of like(), report() and download(). op receives the caller's account and then
// the design number, both int64_t, so swapping them would still compile. It runs only after both
// have been checked.
Json GalleryService::action(const FormBody& form, const char* script,
                            const std::function<Result<Store::Action>(int64_t, int64_t)>& op) {
  auto auth = authenticate(form, script);
  if (auto* r = std::get_if<Refusal>(&auth)) return reply(r->code, r->signFor);
  const Caller& caller = std::get<Caller>(auth);
  auto infoNo = form.integer("infoNo", 1, std::numeric_limits<int64_t>::max());
  if (!infoNo) return refuse(script, infoNo.code(), infoNo.reason(), caller.uuid);
  auto done = op(caller.account, infoNo.value());
  if (!done) return refuse(script, DetailCode::kDataError, done.error(), caller.uuid);
  // A missing design is a normal answer from the store, separate from a store failure, and gets
  // its own code.
  if (done.value() == Store::Action::kNoSuchDesign)
    return refuse(script, DetailCode::kUnknownDesign, "no listed design with that number", caller.uuid);
  return reply(DetailCode::kSuccess, caller.uuid);
}

Json GalleryService::like(const FormBody& form) {
  return action(form, "app_updataGoodItemTiara", [&](int64_t a, int64_t d) { return store_.like(a, d); });
}

Json GalleryService::report(const FormBody& form) {
  return action(form, "app_updataTuuhouItemTiara",
                [&](int64_t a, int64_t d) { return store_.report(a, d, config_.reportThreshold); });
}

Json GalleryService::download(const FormBody& form) {
  return action(form, "app_updataDLItemTiara", [&](int64_t a, int64_t d) { return store_.download(a, d); });
}

Json GalleryService::upload(const FormBody& form) {
  const char* script = "app_updataTiaraData";
  auto auth = authenticate(form, script);
  if (auto* r = std::get_if<Refusal>(&auth)) return reply(r->code, r->signFor);
  const Caller& caller = std::get<Caller>(auth);
  // The whole design is checked before the store is called, so a malformed upload never reaches
  // the interval check.
  auto design = DesignForm::read(form, catalogue_);
  if (!design) return refuse(script, design.code(), design.reason(), caller.uuid);
  auto stored = store_.upload(caller.account, design.value(), clock_(), config_.uploadIntervalSeconds);
  if (!stored) return refuse(script, DetailCode::kDataError, stored.error(), caller.uuid);
  // The store call succeeded but took no design, because the account's upload came within
  // uploadIntervalSeconds.
  if (!stored->accepted)
    return refuse(script, DetailCode::kUploadTooSoon, "upload within the interval", caller.uuid);
  return reply(DetailCode::kSuccess, caller.uuid);
}
