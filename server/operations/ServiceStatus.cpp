/*
 * Builds the JSON and the metrics text from the state handed in and from what the stores and the
 * listener answer at that moment. Both functions leave out the parts of a replica or listener that
 * is not configured, and both ask the replica for its health anew. The primary alone decides
 * readiness; a missing replica only changes where listings are said to come from.
 */
#include "server/operations/ServiceStatus.h"

#include <utility>
#include <vector>

#include "server/operations/ServerMetrics.h"

Json ServiceStatus::readiness(const ServiceState& s, bool& ready) {
  Json j = Json::object();
  // Health fields are read only after the failure branch has returned. Lag is given for a replica,
  // standbys only for a primary that names its node; a primary without a node name shows just its
  // state.
  auto describe = [](const Result<Store::Health>& h) {
    Json d = Json::object();
    d["state"] = h ? "up" : "down";
    if (!h) {
      d["error"] = h.error();
      return d;
    }
    if (h->replica) d["lagSeconds"] = h->lagSeconds;
    if (!h->node.empty()) d["node"] = h->node;
    if (!h->replica && !h->node.empty()) {
      Json standbys = Json::array();
      for (const auto& sb : h->standbys)
        standbys.push_back(
            {{"name", sb.name}, {"sync", sb.sync}, {"lagSeconds", sb.lagSeconds}, {"lagBytes", sb.lagBytes}});
      d["standbys"] = std::move(standbys);
    }
    return d;
  };
  auto primary = s.primary.health();
  ready = static_cast<bool>(primary);
  j["primary"] = describe(primary);
  bool replicaUp = false;
  if (s.replica) {
    auto replica = s.replica->health();
    replicaUp = static_cast<bool>(replica);
    j["replica"] = describe(replica);
    // Added after the assignment above, which would otherwise overwrite it. replicaUp is tested
    // first because there is no health to read when the replica did not answer. Such a database
    // still counts as up.
    if (replicaUp && !replica->replica) j["replica"]["warning"] = "not a standby";
  }
  // Takes all three: a replica configured, answering now and not resting. One that answers but is
  // still resting gives "primary".
  j["listings"] = s.replica && replicaUp && !s.replicaResting ? "replica" : "primary";
  if (s.listener) j["changes"] = s.listener->connected() ? "listening" : "not listening";
  j["ready"] = ready;
  return j;
}

void ServiceStatus::metrics(const ServiceState& s, std::string& out) {
  using M = ServerMetrics;
  // For families with a single unlabelled sample. Families with labels call describe() once and
  // then sample() for each label set, so HELP and TYPE are not repeated.
  auto counter = [&](const char* name, const char* help, int64_t v) {
    M::describe(out, name, "counter", help);
    M::sample(out, name, "", static_cast<double>(v));
  };
  counter("lumitrove_listing_cache_hits_total", "Listings answered from a cached page.", s.cacheHits);
  counter("lumitrove_listing_cache_misses_total", "Listings that read their page from the database.", s.cacheMisses);
  M::describe(out, "lumitrove_listing_reads_total", "counter", "Listing reads by the database that answered them.");
  M::sample(out, "lumitrove_listing_reads_total", "database=\"primary\"", static_cast<double>(s.primaryReads));
  M::sample(out, "lumitrove_listing_reads_total", "database=\"replica\"", static_cast<double>(s.replicaReads));
  counter("lumitrove_replica_failures_total", "Listing reads that failed on the replica and went to the primary.",
          s.replicaFailures);
  counter("lumitrove_primary_listing_failures_total",
          "Listing reads that failed on the primary and went to the replica (the primary was away).",
          s.primaryFailures);
  std::vector<std::pair<const char*, Store*>> pools = {{"primary", &s.primary}};
  if (s.replica) pools.emplace_back("replica", s.replica);
  // A family's samples stand together, after its HELP and TYPE.
  M::describe(out, "lumitrove_db_pool_connections", "gauge", "Database connections by pool and state.");
  for (auto [name, store] : pools) {
    // One reading serves both samples, so they add up to the pool's size: size 10 with 3 in use
    // gives 3 and 7.
    const PoolUse u = store->poolUse();
    const std::string db = std::string("database=\"") + name + "\"";
    M::sample(out, "lumitrove_db_pool_connections", db + ",state=\"in_use\"", u.inUse);
    M::sample(out, "lumitrove_db_pool_connections", db + ",state=\"idle\"", u.size - u.inUse);
  }
  M::describe(out, "lumitrove_db_pool_waiting", "gauge", "Requests waiting for a database connection, by pool.");
  for (auto [name, store] : pools)
    M::sample(out, "lumitrove_db_pool_waiting", std::string("database=\"") + name + "\"", store->poolUse().waiting);
  if (s.replica) {
    // A replica that does not answer yields 0 for `up` and no lag family at all, since there is no
    // lag to read.
    auto h = s.replica->health();
    M::describe(out, "lumitrove_replica_up", "gauge", "Whether the replica answered this scrape.");
    M::sample(out, "lumitrove_replica_up", "", h ? 1 : 0);
    if (h) {
      M::describe(out, "lumitrove_replica_lag_seconds", "gauge",
                  "Time since the last transaction the replica replayed, while it has more to replay.");
      M::sample(out, "lumitrove_replica_lag_seconds", "", h->lagSeconds);
    }
  }
  // Without a listener these families are absent rather than 0, so a listener that lost its
  // connection can be told from a service that has none.
  if (s.listener) {
    M::describe(out, "lumitrove_change_listener_connected", "gauge", "Whether listing changes are being heard.");
    M::sample(out, "lumitrove_change_listener_connected", "", s.listener->connected() ? 1 : 0);
    M::describe(out, "lumitrove_change_notifications_total", "counter", "Listing changes heard.");
    M::sample(out, "lumitrove_change_notifications_total", "", static_cast<double>(s.listener->notifications()));
    M::describe(out, "lumitrove_change_listener_losses_total", "counter", "Listening connections lost.");
    M::sample(out, "lumitrove_change_listener_losses_total", "", static_cast<double>(s.listener->losses()));
  }
}
