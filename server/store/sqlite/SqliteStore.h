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
  ~SqliteStore() override { stopWalks(); }
  Result<Page> listFrom(Sort sort, int64_t offset, int limit, int64_t viewerAccount, const std::optional<Resume>& from,
                        size_t likersUpTo) override;
  Result<Walked> walkOrder(Sort sort, int64_t stride) override;
  Result<ViewerState> viewerState(int64_t viewerAccount, const std::vector<int64_t>& infoNos) override;
  Result<Likers> likers(const std::vector<int64_t>& infoNos, size_t maxEach) override;
  Result<int64_t> listingVersion() override;
  Result<std::optional<Found>> findListed(int64_t infoNo) override;
  Result<std::vector<int64_t>> listedNumbers(int64_t first, int64_t last) override;
  Result<int64_t> highestNumber() override;
  Result<Action> act(Kind kind, int64_t account, int64_t infoNo, const Rules& rules) override;
  Result<Upload> uploadIfLastAtMost(int64_t account, const Design& design, int64_t now, int64_t lastAtMost,
                                    int64_t source) override;
  Result<Lineage> lineage(int64_t infoNo, int maxRemixes) override;
  Result<int64_t> insertDesign(int64_t account, const Design& design, int64_t createdAt, int64_t likes,
                               int64_t downloads) override;
  Status insertDesigns(int64_t account, const std::vector<Seed>& seeds) override;
  Result<std::vector<Reported>> reported() override;
  Result<bool> setHidden(int64_t infoNo, bool hidden) override;
  Result<bool> remove(int64_t infoNo) override;
  Result<Counts> counts() override;
  Result<bool> putOperator(const std::string& name, const std::string& passwordHash, bool create) override;
  Result<bool> removeOperator(const std::string& name) override;
  Result<std::optional<Operator>> findOperator(const std::string& name) override;
  Result<int64_t> operatorRefused(const std::string& name, int64_t lockAt) override;
  Status operatorAdmitted(const std::string& name, bool unlock) override;
  Status putSession(const std::string& tokenHash, const Session& session) override;
  Result<std::optional<Session>> findSession(const std::string& tokenHash) override;
  Status touchSession(const std::string& tokenHash, int64_t now) override;
  Status removeSession(const std::string& tokenHash) override;
  Status audit(const AuditEntry& entry) override;
  Result<std::vector<AuditEntry>> auditLog(int limit) override;
  Result<std::optional<Moderated>> findModerated(int64_t infoNo) override;
  Result<std::vector<Reported>> reportQueue() override;
  Result<std::vector<Reported>> designsOfDevice(int64_t account) override;
  Result<int64_t> setDeviceHidden(int64_t account, bool hidden) override;
  Result<bool> setUploadsBlocked(int64_t account, bool blocked) override;
  Result<bool> insertRoom(const Room& room) override;
  Result<std::optional<Room>> findRoom(const std::string& code) override;
  Status saveRoom(const Room& room) override;
  Result<int64_t> removeEndedRooms(int64_t leftBy, int64_t savedBy) override;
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
