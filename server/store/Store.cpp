#include "server/store/Store.h"

#include "server/store/TrendScore.h"
#include "server/store/postgres/PostgresStore.h"
#include "server/store/sqlite/SqliteStore.h"

Result<std::unique_ptr<Store>> Store::open(const std::string& url, int connections) {
  if (connections < 1) connections = 1;
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.empty()) return Error{"the database \"sqlite:\" names no file"};
    return SqliteStore::open(path, connections);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return PostgresStore::open(url, connections);
  return Error{"the database must be given as sqlite:PATH or postgresql://..."};
}

Result<Store::Action> Store::like(int64_t account, int64_t infoNo) {
  return act(Kind::kLike, account, infoNo, [account](const Target& t) -> std::optional<Effect> {
    if (t.owner == account) return std::nullopt;
    return Effect{TrendScore::of(t.likes + 1, t.createdAt), false};
  });
}

Result<Store::Action> Store::report(int64_t account, int64_t infoNo, int threshold, int64_t registeredBy) {
  return act(Kind::kReport, account, infoNo, [=](const Target& t) -> std::optional<Effect> {
    if (t.owner == account || !t.actorRegisteredAt || *t.actorRegisteredAt > registeredBy) return std::nullopt;
    return Effect{0, t.reports + 1 - t.reportBase >= threshold};
  });
}

Result<Store::Action> Store::download(int64_t account, int64_t infoNo) {
  return act(Kind::kDownload, account, infoNo, [](const Target&) { return std::optional<Effect>(Effect{}); });
}

Result<Store::Upload> Store::upload(int64_t account, const Design& design, int64_t now, int64_t minInterval,
                                    int64_t source) {
  return uploadIfLastAtMost(account, design, now, now - minInterval, source);
}

Result<std::unique_ptr<Store>> Store::openReplica(const std::string& url, int connections) {
  if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0)
    return Error{"the read database must be given as postgresql://..."};
  return PostgresStore::open(url, connections < 1 ? 1 : connections, PostgresStore::Role::kReplica);
}

Result<Store::Health> Store::health() {
  auto v = viewerState(0, {});
  if (!v) return Error{v.error()};
  return Health{};
}

Result<int64_t> Store::listingVersion() {
  auto v = viewerState(0, {});
  if (!v) return Error{v.error()};
  return v->version;
}
