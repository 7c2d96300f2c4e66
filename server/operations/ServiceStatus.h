#pragma once
// What the operators' routes say of the gallery service: whether each database answers
// (/readyz) and the service's own counters in Prometheus text (/metrics). The service hands
// over a view of its state (GalleryService::status()); nothing here changes it.
#include <cstdint>
#include <string>

#include "platform/core/Json.h"
#include "server/listing/ListingListener.h"
#include "server/store/Store.h"

struct ServiceState {
  Store& primary;
  Store* replica = nullptr;                   // none
  bool replicaResting = false;                // failed a moment ago: the listings read from the primary for now
  const ListingListener* listener = nullptr;  // none: SQLite
  int64_t cacheHits = 0, cacheMisses = 0, primaryReads = 0, replicaReads = 0, replicaFailures = 0, primaryFailures = 0;
};

namespace ServiceStatus {
// Whether each database answers, as JSON; `ready` is false when the primary does not (a
// replica that is down only moves the listings to the primary).
Json readiness(const ServiceState& s, bool& ready);
// Cache hits and misses, listing reads by database, pool use, replica lag, the change listener.
void metrics(const ServiceState& s, std::string& out);
}  // namespace ServiceStatus
