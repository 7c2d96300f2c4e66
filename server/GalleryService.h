#pragma once
// The six scripts of the gallery, apart from HTTP: each takes the form body of a request and
// gives its JSON reply. Signed scripts check, in order: a well-formed device id and a matching
// check key (else the reply is signed for the empty id, so a forger learns no signature for the
// id it named), a registered device, a sendtime within every real time zone of the server's
// clock, then their own fields. A refused request changes nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "server/FormBody.h"
#include "server/Outcome.h"
#include "server/ServerConfig.h"
#include "server/Store.h"

class GalleryService {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds
  static constexpr const char* kVersionLabel = "var.1";
  // The app's clock is local wall time: UTC-12 to UTC+14 are the widest real offsets.
  static constexpr int64_t kBehindUtc = 12 * 3600;
  static constexpr int64_t kAheadOfUtc = 14 * 3600;

  // `log` receives one line per refused or failed request: a reason, never an id or key.
  GalleryService(const ServerConfig& config, const PartsCatalogue& catalogue, Store& store, Clock clock,
                 std::function<void(const std::string&)> log);

  Json registerDevice(const FormBody& form);
  Json list(const FormBody& form);
  Json like(const FormBody& form);
  Json report(const FormBody& form);
  Json download(const FormBody& form);
  Json upload(const FormBody& form);
  // The reply to a body over the size limit, which is never read: signed for the empty id.
  Json tooLarge();

  static Clock systemClock();

 private:
  struct Caller {
    std::string uuid;
    int64_t account = 0;
  };
  // A refusal before the caller is known carries the id its reply is signed for.
  struct Refusal {
    DetailCode code;
    std::string signFor;
  };

  std::variant<Caller, Refusal> authenticate(const FormBody& form, const char* script);
  Json reply(DetailCode code, const std::string& uuid, Json extra = Json::object());
  Json refuse(const char* script, DetailCode code, const std::string& reason, const std::string& signFor);
  Json action(const FormBody& form, const char* script,
              const std::function<Result<Store::Action>(int64_t account, int64_t infoNo)>& op);

  const ServerConfig& config_;
  const PartsCatalogue& catalogue_;
  Store& store_;
  Clock clock_;
  std::function<void(const std::string&)> log_;
};
