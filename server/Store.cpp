/*
 * Chooses the storage backend from the URL's prefix and raises a connection count below 1 to 1.
 * SQLite gets only the path after the prefix, while PostgreSQL gets the whole URL.
 */
#include "server/Store.h"

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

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

// Accepts PostgreSQL URLs only, and opens them in the replica role.
Result<std::unique_ptr<Store>> Store::openReplica(const std::string& url, int connections) {
  if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0)
    return Error{"the read database must be given as postgresql://..."};
  return PostgresStore::open(url, connections < 1 ? 1 : connections, PostgresStore::Role::kReplica);
}

Result<Store::Health> Store::health() {
  // A small read for account 0 serves as the probe: its error is passed on, its result is not
  // used.
  auto v = viewerState(0, {});
  if (!v) return Error{v.error()};
  return Health{};
}
