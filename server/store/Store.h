#pragma once
// Where devices, designs and their likes, reports and downloads live. Both backends keep the
// same contract, and the server keeps nothing between requests, so several servers can share
// one database. Every operation is one transaction; a failure changes nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "server/store/ConnectionPool.h"
#include "server/store/Design.h"

class PlaceWalks;

class Store {
 public:
  enum class Sort { kNewest = 1, kMostLiked = 2, kMostDownloaded = 3, kTrending = 4 };
  // What a like, report or download did. A repeat from the same device is not counted again;
  // kNotCounted: a like or report of a device's own design, or a report from a device
  // registered too recently. Nothing is stored then.
  enum class Action { kCounted, kAlreadyCounted, kNoSuchDesign, kNotCounted };

  struct Device {
    int64_t accountId = 0;
    int64_t createdAt = 0;
    bool used = false;  // made a request that succeeded since it registered
  };
  struct Registration {
    int64_t accountId = 0;
    bool created = false;  // false when the id was already registered
  };
  // A design's place in one sort order: its count (likes or downloads), trend score and id.
  // Listings are ordered by (value, id) descending, so the place is unique.
  struct SortKey {
    int64_t count = 0;
    double trend = 0;
    int64_t id = 0;
  };
  // Where a listing resumes: at listing version `version`, the design at `offset` was the
  // first one after `after`. A place of another version is not used.
  struct Resume {
    SortKey after;
    int64_t offset = 0;
    int64_t version = 0;
  };
  // A key before every design of every order.
  static constexpr SortKey kBeforeFirst{INT64_MAX, 1e300, INT64_MAX};
  struct Listed {
    int64_t infoNo = 0;
    SortKey key;
    Design design;
    int64_t likes = 0;
    int64_t downloads = 0;
    int64_t owner = 0;  // the uploading account
    bool likedByViewer = false;
  };
  // Who liked each of some designs: ascending account ids, at the listing version `version`.
  // A design with more than the bound asked for gets nullopt (ask viewerState for it), so what
  // a cached page keeps stays bounded.
  struct Likers {
    int64_t version = 0;
    std::vector<std::optional<std::vector<int64_t>>> of;  // in the order of the designs asked for
  };
  struct Page {
    int64_t total = 0;    // listed designs, all pages
    int64_t version = 0;  // the listing version it was read at (see listingVersion)
    std::vector<Listed> designs;
    std::optional<Likers> likers;  // of `designs`, in the same snapshot, when listFrom was asked for them
  };
  // What one viewer needs besides a shared page: the listing version and, for each of the
  // given designs, whether the viewer liked it; read together.
  struct ViewerState {
    int64_t version = 0;
    std::vector<bool> liked;
  };
  struct Upload {
    bool accepted = false;  // false: the device uploaded within the interval; nothing stored
    int64_t infoNo = 0;
    double trend = 0;  // its score in the "trending" order (TrendScore)
  };
  struct Reported {
    int64_t infoNo = 0;
    int64_t reports = 0;
    bool hidden = false;
    int64_t createdAt = 0;
    int64_t reportsSinceRestore = 0;  // the count the threshold is judged by
    int64_t likes = 0;
    int64_t downloads = 0;
    int64_t account = 0;  // the uploading device
  };
  struct Counts {
    int64_t devices = 0, designs = 0, hidden = 0, likes = 0, reports = 0, downloads = 0;
  };

  // Whether the database answers, and for a streaming replica how far it is behind.
  struct Health {
    // A standby streaming from the primary that answered, as the primary sees it.
    struct Standby {
      std::string name;       // its application_name (Patroni: the node's name)
      std::string sync;       // "sync", "async", "potential" or "quorum"
      double lagSeconds = 0;  // time its replay trails the primary's flush; 0 once caught up
      int64_t lagBytes = 0;   // log the primary has written that it has not replayed
    };
    bool replica = false;           // a standby replaying a primary's log
    double lagSeconds = 0;          // a replica's replay lag; 0 while it has replayed all it received
    std::string node;               // PostgreSQL: the address:port that answered; empty for SQLite
    std::vector<Standby> standbys;  // a PostgreSQL primary's
  };

  Store();
  virtual ~Store();

  // "sqlite:PATH" or "postgresql://...". Creates or upgrades the schema before returning.
  // `connections` bounds the pool; use the number of threads that call the store.
  static Result<std::unique_ptr<Store>> open(const std::string& url, int connections);
  // A read-only PostgreSQL replica of a database that open() has set up: no schema work, and
  // its connections are made on first use, so a replica that is down does not stop a server
  // from starting (its calls fail until it answers).
  static Result<std::unique_ptr<Store>> openReplica(const std::string& url, int connections);

  // One round trip that fails when the database does not answer.
  virtual Result<Health> health();
  virtual PoolUse poolUse() = 0;

  // Registers `uuid` unless it is registered already; either way returns its account.
  virtual Result<Registration> registerDevice(const std::string& uuid, int64_t now) = 0;
  // A registered device, or nullopt.
  virtual Result<std::optional<Device>> findDevice(const std::string& uuid) = 0;
  // Records that the device was used, so its row is kept for good; false when it was already.
  virtual Result<bool> markUsed(int64_t account, int64_t now) = 0;
  // Removes devices never used and registered before `registeredBefore`; returns how many.
  virtual Result<int64_t> removeUnusedDevices(int64_t registeredBefore) = 0;

  // Listed (not hidden) designs in `sort` order, newest first among equals. An offset at or
  // past the end is answered from the kept total, without walking the index.
  Result<Page> list(Sort sort, int64_t offset, int limit, int64_t viewerAccount) {
    return listFrom(sort, offset, limit, viewerAccount, std::nullopt, 0);
  }
  // The same page, found by seeking to `from.after` and skipping `offset - from.offset`
  // designs, so a page next to a known place costs its own rows, not the rows before it.
  // `from.offset` must not exceed `offset`. With `likersUpTo` > 0 the page's likers come with
  // it (Page::likers, that many at most for each design), from the same snapshot.
  virtual Result<Page> listFrom(Sort sort, int64_t offset, int limit, int64_t viewerAccount,
                                const std::optional<Resume>& from, size_t likersUpTo) = 0;
  // How a page is found. A page at most `exactSkip` designs past an exact place (the start of
  // its order, or `from` of the same version) is read from there, exact at the version read.
  // A page further in starts from the nearest place that a walk of its order noted (every
  // `stride`-th design; see PlaceWalks), made again in the background while writes come, at
  // most every `refreshMicros` and every ten times the walk's own time. Its designs, their
  // order and counts are of the version read, but it may start as many designs early or late
  // as moved across its place since that walk. Until an order's first walk has ended, and when
  // a page from a noted place comes out short of the total, the page is read exactly.
  struct Paging {
    int64_t exactSkip = 2048;
    int64_t stride = 32;
    int64_t refreshMicros = 1'000'000;
  };
  // One walk of an order: the key of every `stride`-th design and the version it was read at.
  struct Walked {
    int64_t version = -1;
    std::vector<SortKey> keys;
  };
  // Before the first listing only.
  void setPaging(const Paging& paging) { paging_ = paging; }
  // Walks of the orders ended so far.
  int64_t placeWalks();

  // The listing version counts the writes that can change any listing: uploads, likes,
  // downloads, hides (by reports or operators), restores and deletes. It lives in the
  // database, so writes by other servers and by operator commands count too.
  virtual Result<ViewerState> viewerState(int64_t viewerAccount, const std::vector<int64_t>& infoNos) = 0;

  // Who liked each of `infoNos` (see Likers), read in one snapshot with the listing version.
  virtual Result<Likers> likers(const std::vector<int64_t>& infoNos, size_t maxEach) = 0;
  // The listing version now, as cheaply as the backend can tell it: the default reads it;
  // SQLite reads it only after a commit on the file since the last call (its own or anyone's),
  // and one read serves every caller for up to kVersionLagMicros: a commit through this store
  // is seen by the next call, one through another (another process) within that time.
  virtual Result<int64_t> listingVersion();
  static constexpr int64_t kVersionLagMicros = 1000;

  // One listed design by its number, with the listing version read in the same snapshot; nullopt
  // when there is no such design or it is hidden. `key` holds the likes as its count.
  struct Found {
    Listed entry;
    int64_t version = 0;
  };
  virtual Result<std::optional<Found>> findListed(int64_t infoNo) = 0;
  // The numbers of the listed designs from `first` to `last`, ascending (the sitemap's pieces).
  virtual Result<std::vector<int64_t>> listedNumbers(int64_t first, int64_t last) = 0;
  // The highest number of any design stored, listed or not; 0 for an empty gallery.
  virtual Result<int64_t> highestNumber() = 0;

  // The gallery's rules for likes, reports and downloads, written once over the backends' one
  // primitive (act). A like of the device's own design is not counted; a like sets the design's
  // trend score anew.
  Result<Action> like(int64_t account, int64_t infoNo);
  // Counted only from a device registered at or before `registeredBy` that did not upload the
  // design. The report that brings the count since the last restore to `threshold` hides it.
  Result<Action> report(int64_t account, int64_t infoNo, int threshold, int64_t registeredBy);
  Result<Action> download(int64_t account, int64_t infoNo);

  // What a backend reads of a listed design (locked until its transaction ends) for the rules.
  struct Target {
    int64_t owner = 0;  // the uploading account
    int64_t likes = 0;
    int64_t createdAt = 0;
    int64_t reports = 0;
    int64_t reportBase = 0;                    // the report count at the last restore
    std::optional<int64_t> actorRegisteredAt;  // reports only: when the acting device registered
  };
  // What the rules make of one counted action.
  struct Effect {
    double trend = 0;    // likes: the new trend score
    bool hides = false;  // reports: the design leaves the listing
  };
  enum class Kind { kLike, kReport, kDownload };
  using Rules = std::function<std::optional<Effect>(const Target&)>;
  // One transaction: reads the listed design `infoNo` (kNoSuchDesign when there is none) and
  // asks `rules`, which answer nullopt for an action not to be counted (kNotCounted); records
  // that `account` did `kind` to it unless it had already (kAlreadyCounted, the database's own
  // constraint, so it holds across servers); then raises the design's count, storing the
  // effect, and the listing version where the listing changes.
  virtual Result<Action> act(Kind kind, int64_t account, int64_t infoNo, const Rules& rules) = 0;

  // Stores the design unless the device's last accepted upload is less than `minInterval`
  // seconds before `now` (or after it: a clock set back does not open the gate). `source` is
  // the design it was made from (a remix), kept only when a design of that number exists
  // (listed or hidden); 0 for none.
  Result<Upload> upload(int64_t account, const Design& design, int64_t now, int64_t minInterval, int64_t source = 0);
  // One transaction: stores the design, posted at `now`, if the device's last accepted upload
  // is unset or at or before `lastAtMost`, and records `now` as its last; in one conditional
  // statement, so two servers cannot both let a device in.
  virtual Result<Upload> uploadIfLastAtMost(int64_t account, const Design& design, int64_t now, int64_t lastAtMost,
                                            int64_t source) = 0;

  // Where a design came from and what was made from it: the source's number (0: none, or it was
  // deleted) and whether it is listed; the listed remixes, newest first, at most `maxRemixes`.
  struct Lineage {
    int64_t source = 0;
    bool sourceListed = false;
    std::vector<int64_t> remixes;
  };
  virtual Result<Lineage> lineage(int64_t infoNo, int maxRemixes) = 0;
  // Stores a design as given, with no interval; for seeding benchmarks and tests.
  virtual Result<int64_t> insertDesign(int64_t account, const Design& design, int64_t createdAt, int64_t likes,
                                       int64_t downloads) = 0;

  // Many designs as given, in one transaction; for seeding benchmarks.
  struct Seed {
    Design design;
    int64_t createdAt = 0, likes = 0, downloads = 0;
  };
  virtual Status insertDesigns(int64_t account, const std::vector<Seed>& seeds) = 0;

  // Operators. Reported: designs with any report or hidden, most reported first.
  virtual Result<std::vector<Reported>> reported() = 0;
  // false when no such design. Restoring also resets the count of reports that hide it.
  virtual Result<bool> setHidden(int64_t infoNo, bool hidden) = 0;
  virtual Result<bool> remove(int64_t infoNo) = 0;
  virtual Result<Counts> counts() = 0;

  // The moderation console's records. Operators sign in by name with a password whose Argon2id
  // hash is all that is kept; `failures` counts sign-ins refused since the last one that
  // succeeded, and a locked account stays locked until an operator command unlocks it.
  struct Operator {
    std::string name, passwordHash;
    int64_t failures = 0;
    bool locked = false;
  };
  // create: adds the operator (false when the name is taken); otherwise sets the password of
  // an existing one (false when there is none) and ends its sessions.
  virtual Result<bool> putOperator(const std::string& name, const std::string& passwordHash, bool create) = 0;
  // Removes the operator and its sessions; false when there is none.
  virtual Result<bool> removeOperator(const std::string& name) = 0;
  virtual Result<std::optional<Operator>> findOperator(const std::string& name) = 0;
  // A refused sign-in: counts it and locks the account at `lockAt` refusals; returns the count.
  virtual Result<int64_t> operatorRefused(const std::string& name, int64_t lockAt) = 0;
  // A sign-in that succeeded, or an unlock: the count starts again (unlock: and the lock goes).
  virtual Status operatorAdmitted(const std::string& name, bool unlock) = 0;

  // A signed-in session, found by the hash of its cookie's token (the token itself is never
  // stored), with the form token its pages carry.
  struct Session {
    std::string operatorName, formToken;
    int64_t createdAt = 0, lastSeenAt = 0;
  };
  virtual Status putSession(const std::string& tokenHash, const Session& session) = 0;
  virtual Result<std::optional<Session>> findSession(const std::string& tokenHash) = 0;
  virtual Status touchSession(const std::string& tokenHash, int64_t now) = 0;
  virtual Status removeSession(const std::string& tokenHash) = 0;

  // One operator action, kept for good.
  struct AuditEntry {
    int64_t at = 0;
    std::string operatorName, action;
    int64_t infoNo = 0, account = 0;  // 0: none
    std::string reason;
  };
  virtual Status audit(const AuditEntry& entry) = 0;
  // The newest `limit` entries, newest first.
  virtual Result<std::vector<AuditEntry>> auditLog(int limit) = 0;

  // One stored design whatever its state, for operators.
  struct Moderated {
    int64_t infoNo = 0, account = 0, createdAt = 0;
    Design design;
    int64_t likes = 0, downloads = 0, reports = 0, reportsSinceRestore = 0;
    bool hidden = false;
    bool uploadsBlocked = false;      // the uploading device's
    std::vector<int64_t> reportedAt;  // each report's time, oldest first (0: before times were kept)
  };
  virtual Result<std::optional<Moderated>> findModerated(int64_t infoNo) = 0;
  // The queue: designs reported since their last restore, or hidden, the longest waiting first.
  virtual Result<std::vector<Reported>> reportQueue() = 0;
  // Every design of one device, newest first.
  virtual Result<std::vector<Reported>> designsOfDevice(int64_t account) = 0;
  // Hides (or restores) every design of the device; returns how many changed.
  virtual Result<int64_t> setDeviceHidden(int64_t account, bool hidden) = 0;
  // A device whose uploads are blocked is refused as if its interval had not passed; false
  // when there is no such device.
  virtual Result<bool> setUploadsBlocked(int64_t account, bool blocked) = 0;

  // Rooms of people designing together (server/room). A row is the room's last snapshot: its
  // design (JSON text), its order number, and per client the member number and last edit
  // applied (JSON text, the room's own), when it was made, when it was last saved, and when its
  // last member left (nullopt while someone is in it).
  struct Room {
    std::string code, design, clients;
    int64_t seq = 0, createdAt = 0, savedAt = 0;
    std::optional<int64_t> lastLeft;
  };
  // false when the code is taken.
  virtual Result<bool> insertRoom(const Room& room) = 0;
  virtual Result<std::optional<Room>> findRoom(const std::string& code) = 0;
  // Writes the snapshot (design, seq, clients, savedAt, lastLeft) over the row of its code.
  virtual Status saveRoom(const Room& room) = 0;
  // Removes the rooms whose last member left at or before `leftBy`, and those that nobody
  // saved since `savedBy` (a server that held them stopped with people in them); how many.
  virtual Result<int64_t> removeEndedRooms(int64_t leftBy, int64_t savedBy) = 0;

  // Whether calls are answered inside this process (no network wait), so that a quick one may
  // run on an I/O thread.
  virtual bool inProcess() const { return false; }

  // How many listings walked the index; pages past the end do not.
  int64_t listWalks() const { return listWalks_.load(); }

 protected:
  // Every `stride`-th key of order `sort` (of the designs at offsets stride - 1, 2 * stride - 1,
  // ...) with the listing version, read in one snapshot; for PlaceWalks.
  virtual Result<Walked> walkOrder(Sort sort, int64_t stride) = 0;
  // The SQL of walkOrder for both backends, `stride` being how the backend names its one
  // parameter: rows of (count, trend, id).
  static std::string walkSql(Sort sort, const char* stride);
  // Where a listing of `offset` at `version` starts reading (see Paging).
  struct Start {
    Resume at;
    bool noted = false;  // from a walk's place, not an exact one
  };
  Start startFor(Sort sort, int64_t offset, int64_t version, const std::optional<Resume>& from);
  // The exact place nearest before `offset`: `from` when it is of `version`, else the start.
  static Resume exactStart(int64_t offset, int64_t version, const std::optional<Resume>& from);
  // Whether a page read from `start` must be read again from the exact place: it came out
  // shorter than the designs the total says are there.
  static bool readAgain(const Start& start, const Page& page, int64_t offset, int limit);
  // Ends the walks (waiting for one under way). A backend calls it first in its destructor,
  // before what the walks read through goes.
  void stopWalks();

  std::atomic<int64_t> listWalks_{0};

 private:
  // Made on first use, with its thread.
  PlaceWalks& walks();

  Paging paging_;
  std::once_flag walksMade_;
  std::unique_ptr<PlaceWalks> walks_;
};
