#pragma once
// The Store on one SQLite file: WAL mode so listings read while an upload writes, a small pool
// of connections (one per HTTP worker), writes in BEGIN IMMEDIATE transactions so two writers
// never deadlock on a lock upgrade.
#include <atomic>
#include <memory>
#include <string>

#include "server/store/ConnectionPool.h"
#include "server/store/Store.h"
#include "server/store/sqlite/RecentVersion.h"
#include "server/store/sqlite/SqliteConnection.h"

class SqliteStore : public Store {
 public:
  static Result<std::unique_ptr<Store>> open(const std::string& path, int connections);

  Result<Registration> registerDevice(const std::string& uuid, int64_t now) override;
  Result<std::optional<Device>> findDevice(const std::string& uuid) override;
  Result<bool> markUsed(int64_t account, int64_t now) override;
  Result<int64_t> removeUnusedDevices(int64_t registeredBefore) override;
  Result<Page> listFrom(Sort sort, int64_t offset, int limit, int64_t viewerAccount,
                        const std::optional<Resume>& from) override;
  Result<ViewerState> viewerState(int64_t viewerAccount, const std::vector<int64_t>& infoNos) override;
  Result<Likers> likers(const std::vector<int64_t>& infoNos, size_t maxEach) override;
  Result<int64_t> listingVersion() override;
  Result<std::optional<Found>> findListed(int64_t infoNo) override;
  Result<Action> act(Kind kind, int64_t account, int64_t infoNo, const Rules& rules) override;
  Result<Upload> uploadIfLastAtMost(int64_t account, const Design& design, int64_t now, int64_t lastAtMost) override;
  Result<int64_t> insertDesign(int64_t account, const Design& design, int64_t createdAt, int64_t likes,
                               int64_t downloads) override;
  Status insertDesigns(int64_t account, const std::vector<Seed>& seeds) override;
  Result<std::vector<Reported>> reported() override;
  Result<bool> setHidden(int64_t infoNo, bool hidden) override;
  Result<bool> remove(int64_t infoNo) override;
  Result<Counts> counts() override;
  bool inProcess() const override { return true; }
  PoolUse poolUse() override { return pool_.use(); }

 private:
  SqliteStore() = default;
  static void migrate(SqliteConnection& c);
  static int64_t insert(SqliteConnection& c, int64_t account, const Design& design, int64_t createdAt, int64_t likes,
                        int64_t downloads);

  ConnectionPool<SqliteConnection> pool_;
  // Write transactions committed through this store: a read of the version that began before
  // the last of them is not shared (RecentVersion). A read takes far less than a quarter of
  // the lag, so twice the reuse time and a read stay within it.
  std::atomic<int64_t> commits_{0};
  RecentVersion recentVersion_{kVersionLagMicros / 4};
};
