#pragma once
// The Store on PostgreSQL, for several servers on one database: a pool of connections with
// every statement prepared once per connection. Counters change under a row lock (SELECT ... FOR
// UPDATE), so concurrent likes on one design from many servers add up exactly. Every raise of
// the listing version is announced on the channel "<schema>.listing" (a trigger's NOTIFY, sent
// at commit) for ListingListener.
#include <memory>
#include <string>

#include "server/store/ConnectionPool.h"
#include "server/store/Store.h"

class PostgresStore : public Store {
 public:
  // kPrimary migrates the schema and connects at once; kReplica (a read-only standby) only
  // connects on first use and reconnects on the use after a failure.
  enum class Role { kPrimary, kReplica };
  // `url` is a libpq connection URI; its "options" parameter may set search_path.
  static Result<std::unique_ptr<Store>> open(const std::string& url, int connections, Role role = Role::kPrimary);
  ~PostgresStore() override;

  Result<Registration> registerDevice(const std::string& uuid, int64_t now) override;
  Result<std::optional<Device>> findDevice(const std::string& uuid) override;
  Result<bool> markUsed(int64_t account, int64_t now) override;
  Result<int64_t> removeUnusedDevices(int64_t registeredBefore) override;
  Result<Page> listFrom(Sort sort, int64_t offset, int limit, int64_t viewerAccount, const std::optional<Resume>& from,
                        size_t likersUpTo) override;
  Result<Walked> walkOrder(Sort sort, int64_t stride) override;
  Result<ViewerState> viewerState(int64_t viewerAccount, const std::vector<int64_t>& infoNos) override;
  Result<Likers> likers(const std::vector<int64_t>& infoNos, size_t maxEach) override;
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
  Result<Health> health() override;
  PoolUse poolUse() override { return pool_.use(); }

  struct Connection;  // a pqxx::connection with the store's statements prepared
 private:
  PostgresStore() = default;

  ConnectionPool<Connection> pool_;
};
