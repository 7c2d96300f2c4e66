#pragma once
// The operators' commands of `lumitrove-server admin`: reported designs, hide, restore,
// delete, counts, the console's operator accounts, and seeding a gallery for benchmarks.
// Output goes to `out` as plain text. What changes the gallery or an account is written to the
// audit log as done by "shell".
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/core/PartsCatalogue.h"
#include "platform/core/Result.h"
#include "server/store/Store.h"

class AdminCommands {
 public:
  AdminCommands(Store& store, std::ostream& out);

  Status reported();
  Status hide(int64_t infoNo);
  Status restore(int64_t infoNo);
  Status remove(int64_t infoNo);
  Status counts();
  // The console's accounts. A name is 1 to 64 of A-Z a-z 0-9 . _ -; a password at least 12
  // characters. passwd ends the account's sessions; unlock lifts a lock-out after refused
  // sign-ins.
  Status addOperator(const std::string& name, const std::string& password);
  Status setOperatorPassword(const std::string& name, const std::string& password);
  Status removeOperator(const std::string& name);
  Status unlockOperator(const std::string& name);
  static Status checkOperatorName(const std::string& name);
  // Posts `designs` designs of up to `maxJewels` catalogue jewels each from one new device,
  // spread over the last 30 days with pseudo-random likes and downloads (fixed `seed`).
  Status seed(const PartsCatalogue& catalogue, int64_t designs, int maxJewels, uint32_t seed, int64_t now);

 private:
  Status setHidden(int64_t infoNo, bool hidden, const char* done);
  Status putOperator(const std::string& name, const std::string& password, bool create);
  void audit(const std::string& action, int64_t infoNo, const std::string& subject);

  Store& store_;
  std::ostream& out_;
};
