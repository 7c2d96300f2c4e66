/*
 * These commands call the store, turn a failed call or a missing row into an Error, and otherwise
 * print to the stream and return success. Those that change one design or one operator account
 * keep a fixed order: change the store, print the result, then write the audit entry. Hiding and
 * restoring share one helper, as do adding an operator and setting a password. Seeding writes many
 * designs and makes no audit entry. The object holds only references to the store and the stream,
 * so both must outlive it.
 */
#include "server/operations/AdminCommands.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "server/base/Passwords.h"
#include "server/protocol/DeviceId.h"

AdminCommands::AdminCommands(Store& store, std::ostream& out) : store_(store), out_(out) {}

Status AdminCommands::reported() {
  auto list = store_.reported();
  if (!list) return Error{list.error()};
  out_ << "infoNo\treports\tsinceRestore\tlikes\tdownloads\thidden\tcreatedAt\n";
  for (const auto& r : list.value())
    out_ << r.infoNo << '\t' << r.reports << '\t' << r.reportsSinceRestore << '\t' << r.likes << '\t' << r.downloads
         << '\t' << (r.hidden ? "yes" : "no") << '\t' << r.createdAt << '\n';
  return Status::success();
}

// The store's answer has two layers: an outer failure means the call itself went wrong, an inner
// false that no design has this number. Both return before the audit, so only a change that found
// its design is logged. For 42 with `hidden` true this prints "design 42 hidden" and logs "design
// hide"; `done` serves the printed line alone.
Status AdminCommands::setHidden(int64_t infoNo, bool hidden, const char* done) {
  auto found = store_.setHidden(infoNo, hidden);
  if (!found) return Error{found.error()};
  if (!found.value()) return Error{"no design " + std::to_string(infoNo)};
  out_ << "design " << infoNo << ' ' << done << '\n';
  audit(hidden ? "design hide" : "design restore", infoNo, "");
  return Status::success();
}

Status AdminCommands::hide(int64_t infoNo) { return setHidden(infoNo, true, "hidden"); }
Status AdminCommands::restore(int64_t infoNo) { return setHidden(infoNo, false, "restored"); }

Status AdminCommands::remove(int64_t infoNo) {
  auto found = store_.remove(infoNo);
  if (!found) return Error{found.error()};
  if (!found.value()) return Error{"no design " + std::to_string(infoNo)};
  out_ << "design " << infoNo << " deleted\n";
  audit("design delete", infoNo, "");
  return Status::success();
}

Status AdminCommands::counts() {
  auto c = store_.counts();
  if (!c) return Error{c.error()};
  out_ << "devices\t" << c->devices << "\ndesigns\t" << c->designs << "\nhidden\t" << c->hidden << "\nlikes\t"
       << c->likes << "\nreports\t" << c->reports << "\ndownloads\t" << c->downloads << '\n';
  return Status::success();
}

Status AdminCommands::seed(const PartsCatalogue& catalogue, int64_t designs, int maxJewels, uint32_t seed,
                           int64_t now) {
  // Must come before any draw: with an empty list, size() - 1 would reach uniform() as -1, an
  // upper bound below the lower one, which the distribution does not allow. It also comes before
  // the device is registered, so a bad catalogue leaves nothing behind.
  if (catalogue.bases.empty() || catalogue.jewels.empty()) return Error{"the parts catalogue has no bases or jewels"};
  auto id = DeviceId::generate();
  if (!id) return Error{id.error()};
  auto device = store_.registerDevice(id.value(), now);
  if (!device) return Error{device.error()};
  std::mt19937 rng(seed);
  auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  // In batches of one transaction each: seeding a million designs one by one takes too long.
  std::vector<Store::Seed> batch;
  // With `designs` at 0 the loop does not run and nothing is inserted, though the device is
  // already registered.
  for (int64_t i = 0; i < designs; ++i) {
    Design d;
    const CatalogueItem& base = catalogue.bases[static_cast<size_t>(uniform(0, catalogue.bases.size() - 1))];
    d.baseId = base.id;
    // A colour type outside 1 to 3 becomes 1: 0 turns into 1, while 3 stays.
    d.baseColorType = base.colorType >= 1 && base.colorType <= 3 ? base.colorType : 1;
    for (auto& c : d.values) c = static_cast<int32_t>(uniform(0, 100000));
    // Both ends are included, so a design may have no jewels at all; `maxJewels` must not be
    // negative.
    d.jewels.resize(static_cast<size_t>(uniform(0, maxJewels)));
    for (auto& j : d.jewels) {
      const CatalogueItem& part = catalogue.jewels[static_cast<size_t>(uniform(0, catalogue.jewels.size() - 1))];
      // Same field order as DesignPictures::drawingOf() reads, in hundred-thousandths: scale 0.15
      // to 6, rotation 0 to 355 in steps of 5, x from -800 to 800, y from -1110 to 1330. The draws
      // in a braced list run left to right, so a given seed repeats its values; as plain function
      // arguments their order would be unspecified.
      j.values = {part.id,
                  1,
                  static_cast<int32_t>(uniform(15000, 600000)),
                  static_cast<int32_t>(uniform(0, 71) * 500000),
                  static_cast<int32_t>(uniform(-80000000, 80000000)),
                  static_cast<int32_t>(uniform(-111000000, 133000000)),
                  static_cast<int32_t>(uniform(0, 100000)),
                  static_cast<int32_t>(uniform(0, 100000)),
                  static_cast<int32_t>(uniform(0, 100000)),
                  0,
                  0,
                  0};
    }
    const int64_t createdAt = now - uniform(0, int64_t{30} * 86400), likes = uniform(0, 500);
    batch.push_back({std::move(d), createdAt, likes, uniform(0, 200)});
    // 25000 designs go out as 10000, 10000 and 5000. With 20000 both conditions hold at the last
    // design, so no empty third batch follows.
    if (batch.size() == 10000 || i + 1 == designs) {
      Status stored = store_.insertDesigns(device->accountId, batch);
      // Batches stored earlier stay in the store when a later one fails.
      if (!stored) return stored;
      batch.clear();
    }
  }
  out_ << "seeded " << designs << " designs\n";
  return Status::success();
}

// Design commands pass their number and an empty subject; operator commands pass 0 and the name.
void AdminCommands::audit(const std::string& action, int64_t infoNo, const std::string& subject) {
  // The change is made; a log that cannot be written is said, not taken back.
  Status logged = store_.audit({std::time(nullptr), "shell", action, infoNo, 0, subject});
  if (!logged) out_ << "warning: not written to the audit log: " << logged.error() << '\n';
}

Status AdminCommands::checkOperatorName(const std::string& name) {
  // The empty check is needed because all_of is true for an empty range. Explicit ASCII ranges
  // keep the locale out of it and refuse every byte of a multi-byte character. 64 bytes pass, 65
  // do not.
  const bool ok = !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
  if (!ok) return Error{"an operator name is 1 to 64 letters, digits, '.', '_' or '-'"};
  return Status::success();
}

// Name and password are checked before the hash is computed, and the store is touched only once a
// hash exists. The store's false means opposite things by `create`: the name is taken when adding,
// or unknown when setting a password.
Status AdminCommands::putOperator(const std::string& name, const std::string& password, bool create) {
  if (Status st = checkOperatorName(name); !st) return st;
  if (std::string weak = passwords::weakness(password); !weak.empty()) return Error{weak};
  auto hash = passwords::hash(password);
  if (!hash) return Error{hash.error()};
  auto done = store_.putOperator(name, hash.value(), create);
  if (!done) return Error{done.error()};
  if (!done.value()) return Error{create ? "there is an operator " + name + " already" : "no operator " + name};
  out_ << "operator " << name << (create ? " added" : ": password set, sessions ended") << '\n';
  audit(create ? "operator add" : "operator password", 0, name);
  return Status::success();
}

Status AdminCommands::addOperator(const std::string& name, const std::string& password) {
  return putOperator(name, password, true);
}
Status AdminCommands::setOperatorPassword(const std::string& name, const std::string& password) {
  return putOperator(name, password, false);
}

Status AdminCommands::removeOperator(const std::string& name) {
  auto done = store_.removeOperator(name);
  if (!done) return Error{done.error()};
  if (!done.value()) return Error{"no operator " + name};
  out_ << "operator " << name << " removed\n";
  audit("operator remove", 0, name);
  return Status::success();
}

Status AdminCommands::unlockOperator(const std::string& name) {
  // Looked up first because operatorAdmitted() returns a plain Status, with no separate answer for
  // a name that does not exist.
  auto found = store_.findOperator(name);
  if (!found) return Error{found.error()};
  if (!found.value()) return Error{"no operator " + name};
  if (Status st = store_.operatorAdmitted(name, true); !st) return st;
  out_ << "operator " << name << " unlocked\n";
  audit("operator unlock", 0, name);
  return Status::success();
}
