#include "server/listing/ListingVersion.h"

#include <cassert>

void ListingVersion::raise(int64_t version, int64_t losses) {
  assert(version >= 0 && version < (int64_t{1} << kEpochShift) - 1 &&
         "ListingVersion: a listing version outside 0..2^48-2; widen the packing");
  const uint64_t epoch = epochOf(losses);
  const uint64_t mine = (epoch << kEpochShift) | static_cast<uint64_t>(version + 1);
  uint64_t cur = heard_.load();
  for (;;) {
    // Within one connection only a higher version replaces (the epoch bits being equal, the
    // packed values compare as the versions); a value of another connection is replaced
    // outright (were that one the newer, known() refuses this one by its epoch).
    if ((cur >> kEpochShift) == epoch && cur >= mine) return;
    if (heard_.compare_exchange_weak(cur, mine)) return;
  }
}

void ListingVersion::heard(int64_t version, Link link) { raise(version, link.losses); }

std::optional<int64_t> ListingVersion::known(Link link) const {
  if (!link.listening) return std::nullopt;
  const uint64_t h = heard_.load();
  if (h == 0 || (h >> kEpochShift) != epochOf(link.losses)) return std::nullopt;
  if (writes_.load() > confirmed_.load()) return std::nullopt;
  return static_cast<int64_t>(h & ((uint64_t{1} << kEpochShift) - 1)) - 1;
}

void ListingVersion::read(const Before& b, int64_t version, Link after) {
  if (!b.link.listening || !after.listening || b.link.losses != after.losses) return;
  raise(version, b.link.losses);
  // Every write counted in b.writes had committed before the read, so `version` covers it.
  int64_t cur = confirmed_.load();
  while (cur < b.writes && !confirmed_.compare_exchange_weak(cur, b.writes)) {
  }
}
