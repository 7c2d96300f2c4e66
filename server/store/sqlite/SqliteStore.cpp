/*
 * Keeps the gallery in one SQLite file: devices, designs with their counters, likes, reports,
 * operators and rooms. A method takes a connection from the pool and runs cached statements on it
 * inside storeCall, which turns a thrown error into a returned one. Writes that touch a listing
 * run in a Transaction built with `commits_` and call changedListing, so that rows, listed total
 * and listing version change together. Listing reads hand that version out with their rows, and
 * `listingVersion` answers it from `recentVersion_` while `commits_` stands still.
 */
#include "server/store/sqlite/SqliteStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

#include "server/store/DesignBlob.h"
#include "server/store/StoreCall.h"
#include "server/store/TrendScore.h"

namespace {
int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Rolls back unless committed. A write transaction counts its commit in `commits`.
class Transaction {
 public:
  // BEGIN alone takes no lock; the snapshot is fixed by the first SELECT, and later SELECTs of the
  // transaction see the same one.
  explicit Transaction(SqliteConnection& c) : c_(c) { c_.exec("BEGIN"); }
  Transaction(SqliteConnection& c, std::atomic<int64_t>& commits) : c_(c), commits_(&commits) {
    // Takes the write lock at once. A transaction that read first and then tried to write could be
    // refused because another had committed in between, and no busy timeout helps there.
    c_.exec("BEGIN IMMEDIATE");
  }
  ~Transaction() {
    // Reached when commit was not called or threw. An error of the ROLLBACK is swallowed, as an
    // exception leaving a destructor ends the program.
    if (!done_) try {
        c_.exec("ROLLBACK");
      } catch (...) {
      }
  }
  void commit() {
    c_.exec("COMMIT");
    done_ = true;
    // Raised after the COMMIT: raised before it, a reader could pair the new count with the old
    // version, and RecentVersion would go on serving that one. In this order the worst is a fresh
    // version kept under the old count, which costs one more read.
    if (commits_) commits_->fetch_add(1);
  }

 private:
  SqliteConnection& c_;
  std::atomic<int64_t>* commits_ = nullptr;
  bool done_ = false;
};

// Schema upgrades, in order; schema_version holds how many have been applied.
const char* const kMigrations[] = {
    R"(CREATE TABLE devices (
         account_id INTEGER PRIMARY KEY AUTOINCREMENT,
         uuid TEXT NOT NULL UNIQUE,
         created_at INTEGER NOT NULL,
         last_upload_at INTEGER);
       CREATE TABLE designs (
         id INTEGER PRIMARY KEY AUTOINCREMENT,
         account_id INTEGER NOT NULL,
         created_at INTEGER NOT NULL,
         base_id INTEGER NOT NULL,
         base_color_type INTEGER NOT NULL,
         body BLOB NOT NULL,
         good_cnt INTEGER NOT NULL DEFAULT 0,
         dl_cnt INTEGER NOT NULL DEFAULT 0,
         report_cnt INTEGER NOT NULL DEFAULT 0,
         report_base INTEGER NOT NULL DEFAULT 0,
         hidden INTEGER NOT NULL DEFAULT 0,
         trend REAL NOT NULL);
       CREATE INDEX designs_newest ON designs (id DESC) WHERE hidden = 0;
       CREATE INDEX designs_liked ON designs (good_cnt DESC, id DESC) WHERE hidden = 0;
       CREATE INDEX designs_downloaded ON designs (dl_cnt DESC, id DESC) WHERE hidden = 0;
       CREATE INDEX designs_trending ON designs (trend DESC, id DESC) WHERE hidden = 0;
       CREATE INDEX designs_reported ON designs (report_cnt DESC, id DESC) WHERE report_cnt > 0 OR hidden <> 0;
       CREATE TABLE likes (design_id INTEGER NOT NULL, account_id INTEGER NOT NULL,
                           PRIMARY KEY (design_id, account_id)) WITHOUT ROWID;
       CREATE TABLE reports (design_id INTEGER NOT NULL, account_id INTEGER NOT NULL,
                             PRIMARY KEY (design_id, account_id)) WITHOUT ROWID;
       CREATE TABLE downloads (design_id INTEGER NOT NULL, account_id INTEGER NOT NULL,
                               PRIMARY KEY (design_id, account_id)) WITHOUT ROWID;)",
    // ttlCnt of every listing, kept with each change instead of counted per request.
    R"(CREATE TABLE listed_count (n INTEGER NOT NULL);
       INSERT INTO listed_count (n) SELECT count(*) FROM designs WHERE hidden = 0;)",
    // Devices never used after registering are removed after a while; one that liked,
    // reported, downloaded or uploaded before this upgrade counts as used.
    R"(ALTER TABLE devices ADD COLUMN used_at INTEGER;
       UPDATE devices SET used_at = created_at WHERE last_upload_at IS NOT NULL
         OR account_id IN (SELECT account_id FROM likes UNION SELECT account_id FROM reports
                           UNION SELECT account_id FROM downloads);
       CREATE INDEX devices_unused ON devices (created_at) WHERE used_at IS NULL;)",
    // The listing version: raised by every write that can change a listing, so cached pages
    // know when they are stale.
    R"(ALTER TABLE listed_count ADD COLUMN version INTEGER NOT NULL DEFAULT 0;)",
    // The moderation console: operators, their sessions, the audit log, when each report came
    // and which devices may no longer upload.
    R"(CREATE TABLE operators (name TEXT PRIMARY KEY, password_hash TEXT NOT NULL,
                              failures INTEGER NOT NULL DEFAULT 0, locked INTEGER NOT NULL DEFAULT 0);
       CREATE TABLE operator_sessions (token_hash TEXT PRIMARY KEY, operator TEXT NOT NULL,
                                      form_token TEXT NOT NULL, created_at INTEGER NOT NULL,
                                      last_seen_at INTEGER NOT NULL);
       CREATE TABLE audit_log (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, operator TEXT NOT NULL,
                              action TEXT NOT NULL, design_id INTEGER NOT NULL, account_id INTEGER NOT NULL,
                              reason TEXT NOT NULL);
       ALTER TABLE reports ADD COLUMN created_at INTEGER NOT NULL DEFAULT 0;
       ALTER TABLE devices ADD COLUMN uploads_blocked INTEGER NOT NULL DEFAULT 0;
       CREATE INDEX designs_of_device ON designs (account_id, id DESC);)",
    // Remixes: the design an upload was made from.
    R"(ALTER TABLE designs ADD COLUMN source_id INTEGER;
       CREATE INDEX designs_remixes ON designs (source_id, id DESC) WHERE source_id IS NOT NULL AND hidden = 0;)",
    // The listed total and the listing version in the table PostgreSQL spreads over rows; one
    // writer at a time holds the file, so one row serves here.
    R"(CREATE TABLE listing_shards (shard INTEGER PRIMARY KEY, n INTEGER NOT NULL, version INTEGER NOT NULL);
       INSERT INTO listing_shards (shard, n, version) SELECT 0, n, version FROM listed_count;
       DROP TABLE listed_count;)",
    // Rooms of people designing together; last_left is NULL while someone is in the room.
    R"(CREATE TABLE rooms (code TEXT PRIMARY KEY, design TEXT NOT NULL, seq INTEGER NOT NULL, clients TEXT NOT NULL,
                          created_at INTEGER NOT NULL, saved_at INTEGER NOT NULL, last_left INTEGER);)",
};
// Eight entries make version 8. kMigrations[v] takes a database from version v to v + 1, so a new
// step goes at the end; a changed old step would not reach databases that already ran it.
constexpr int64_t kSchemaVersion = sizeof(kMigrations) / sizeof(kMigrations[0]);

// One statement per sort order, so each is served by its own index. ?4, ?5 and ?6 are the sort
// key (count, trend, id) the page starts after; ?3 designs after it are skipped.
const char* listSql(Store::Sort sort) {
// Column 6 is whether viewer ?1 likes the design; listedRow reads the others. Row values compare
// from the left: after key (12, 340), the order by likes goes on with designs of 12 likes and an
// id under 340, then those with fewer than 12. The id gives equal counts one fixed order.
#define LUMI_LIST(AFTER, ORDER)                                                              \
  "SELECT d.id, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "                \
  "EXISTS (SELECT 1 FROM likes l WHERE l.design_id = d.id AND l.account_id = ?1), d.trend, " \
  "d.account_id FROM designs d WHERE d.hidden = 0 AND " AFTER " ORDER BY " ORDER " LIMIT ?2 OFFSET ?3"
  switch (sort) {
    case Store::Sort::kNewest:
      return LUMI_LIST("d.id < ?6", "d.id DESC");
    case Store::Sort::kMostLiked:
      return LUMI_LIST("(d.good_cnt, d.id) < (?4, ?6)", "d.good_cnt DESC, d.id DESC");
    case Store::Sort::kMostDownloaded:
      return LUMI_LIST("(d.dl_cnt, d.id) < (?4, ?6)", "d.dl_cnt DESC, d.id DESC");
    case Store::Sort::kTrending:
      return LUMI_LIST("(d.trend, d.id) < (?5, ?6)", "d.trend DESC, d.id DESC");
  }
#undef LUMI_LIST
  throw std::logic_error("unknown sort order");
}

// Counts a write that changes listings, with the change of the listed total.
void changedListing(SqliteConnection& c, int64_t listedDelta = 0) {
  // Must run in the transaction that changes the rows. A delta of 0 raises only the version, as
  // for a like: the total stays, but cached pages are stale. The migrations leave a single row in
  // the table, so no WHERE is needed.
  c.prepare("UPDATE listing_shards SET n = n + ?1, version = version + 1").bind(1, listedDelta).run();
}
// A design row of a listing or lookup: id, base_id, base_color_type, body, good_cnt, dl_cnt,
// (column 6 is the caller's), trend, account_id. The key counts likes.
Store::Listed listedRow(const SqliteConnection::Statement& q) {
  // Callers must keep this column order. A body that cannot be decoded throws and so fails the
  // whole call, not just its row.
  Store::Listed l;
  l.infoNo = q.int64(0);
  l.design.baseId = static_cast<int32_t>(q.int64(1));
  l.design.baseColorType = static_cast<int32_t>(q.int64(2));
  auto st = DesignBlob::decode(q.blob(3), l.design);
  if (!st) throw std::runtime_error(st.error());
  l.likes = q.int64(4);
  l.downloads = q.int64(5);
  l.key = {l.likes, q.real(7), l.infoNo};
  l.owner = q.int64(8);
  return l;
}
// The numbers of a group_concat, in its order.
std::vector<int64_t> idList(std::string_view list) {
  // "7,12" gives 7, leaves "12", then gives 12: with no comma left, `comma` is the list's length
  // and the second min keeps remove_prefix within it. An empty view, which is what a NULL
  // group_concat reads as, gives no ids.
  std::vector<int64_t> ids;
  while (!list.empty()) {
    size_t comma = std::min(list.find(','), list.size());
    ids.push_back(std::stoll(std::string(list.substr(0, comma))));
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return ids;
}

}  // namespace

// Runs all outstanding steps in one write transaction, so a failure leaves the database at its
// former version. A second process that starts meanwhile waits for the write lock, within its busy
// timeout, and then finds the work done. From version 6, kMigrations[6] and [7] run and 8 is
// stored; a new file has no row, starts from 0 and runs all.
void SqliteStore::migrate(SqliteConnection& c) {
  std::atomic<int64_t> beforeAnyRead{0};  // migrations run before the store is shared
  Transaction t(c, beforeAnyRead);
  c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  int64_t version = 0;
  bool hasRow = false;
  {
    // In its own block so that the SELECT is reset before the steps run: SQLite refuses DROP
    // TABLE, which one step uses, while a statement of the connection is still reading.
    auto q = c.prepare("SELECT version FROM schema_version");
    if (q.step()) {
      version = q.int64(0);
      hasRow = true;
    }
  }
  if (version > kSchemaVersion)
    throw std::runtime_error("the database has schema version " + std::to_string(version) +
                             ", newer than this server knows (" + std::to_string(kSchemaVersion) + ")");
  for (int64_t v = version; v < kSchemaVersion; ++v) c.exec(kMigrations[v]);
  if (!hasRow) c.prepare("INSERT INTO schema_version (version) VALUES (?1)").bind(1, kSchemaVersion).run();
  else c.prepare("UPDATE schema_version SET version = ?1").bind(1, kSchemaVersion).run();
  t.commit();
}

Result<std::unique_ptr<Store>> SqliteStore::open(const std::string& path, int connections) {
  return storeCall("opening the SQLite database", [&]() -> std::unique_ptr<Store> {
    std::unique_ptr<SqliteStore> s(new SqliteStore());
    for (int i = 0; i < connections; ++i) {
      auto c = std::make_unique<SqliteConnection>(path);
      // The first connection brings the schema up to date before the others open, so no pooled
      // connection meets the old tables.
      if (i == 0) migrate(*c);
      s->pool_.add(std::move(c));
    }
    return s;
  });
}

// Registering twice is harmless: the conflict leaves the old row, changes() is 0 so `created` is
// false, and the SELECT finds the same account id. AUTOINCREMENT keeps ids of removed devices from
// being given out again.
Result<Store::Registration> SqliteStore::registerDevice(const std::string& uuid, int64_t now) {
  return storeCall("registering a device", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    c->prepare("INSERT INTO devices (uuid, created_at) VALUES (?1, ?2) ON CONFLICT (uuid) DO NOTHING")
        .bindText(1, uuid)
        .bind(2, now)
        .run();
    Registration r;
    r.created = c->changes() > 0;
    {
      // Reset before the commit: a statement that still holds a row keeps its read open past
      // the commit, and while any is open the log can never be checkpointed and started over.
      auto q = c->prepare("SELECT account_id FROM devices WHERE uuid = ?1");
      q.bindText(1, uuid);
      if (!q.step()) throw std::runtime_error("the device row vanished");
      r.accountId = q.int64(0);
    }
    t.commit();
    return r;
  });
}

Result<std::optional<Store::Device>> SqliteStore::findDevice(const std::string& uuid) {
  return storeCall("looking up a device", [&]() -> std::optional<Device> {
    auto c = pool_.acquire();
    auto q = c->prepare("SELECT account_id, created_at, used_at IS NOT NULL FROM devices WHERE uuid = ?1");
    q.bindText(1, uuid);
    if (!q.step()) return std::nullopt;
    return Device{q.int64(0), q.int64(1), q.int64(2) != 0};
  });
}

// True only for the call that sets used_at; a device already used, or unknown, gives false, and a
// time already set is kept. The single statement commits by itself, and leaves `commits_` alone
// because no listing depends on it.
Result<bool> SqliteStore::markUsed(int64_t account, int64_t now) {
  return storeCall("marking a device used", [&] {
    auto c = pool_.acquire();
    c->prepare("UPDATE devices SET used_at = ?2 WHERE account_id = ?1 AND used_at IS NULL")
        .bind(1, account)
        .bind(2, now)
        .run();
    return c->changes() > 0;
  });
}

Result<int64_t> SqliteStore::removeUnusedDevices(int64_t registeredBefore) {
  return storeCall("removing unused devices", [&] {
    auto c = pool_.acquire();
    c->prepare("DELETE FROM devices WHERE used_at IS NULL AND created_at < ?1").bind(1, registeredBefore).run();
    return static_cast<int64_t>(c->changes());
  });
}

namespace {
// Who liked each of `infoNos`, in the transaction open on `c`; the caller sets the version.
Store::Likers likersIn(SqliteConnection& c, const std::vector<int64_t>& infoNos, size_t maxEach) {
  Store::Likers l;
  // Adds one entry per number, in the order given, so they can be matched by position. With
  // maxEach 100 the LIMIT is 101: a count of 101 gets a default entry, a count of 100 gets all its
  // ids, and a design nobody liked gets an empty list.
  for (int64_t id : infoNos) {
    // The primary key (design_id, account_id) gives them in order; one past the bound tells
    // a design with too many from one with exactly the bound.
    auto q = c.prepare(
        "SELECT count(*), group_concat(account_id) FROM "
        "(SELECT account_id FROM likes WHERE design_id = ?1 ORDER BY account_id LIMIT ?2)");
    q.bind(1, id).bind(2, static_cast<int64_t>(maxEach) + 1);
    q.step();
    if (static_cast<size_t>(q.int64(0)) > maxEach) l.of.emplace_back();
    else l.of.emplace_back(idList(q.blob(1)));
  }
  return l;
}
}  // namespace

// Reads total, version, page and likers from one snapshot, so that they agree with each other. The
// first walk starts where startFor says, which may be partway down the order; if readAgain rejects
// the page for that start, exactStart gives another and the page is read once more.
Result<Store::Page> SqliteStore::listFrom(Sort sort, int64_t offset, int limit, int64_t viewer,
                                          const std::optional<Resume>& from, size_t likersUpTo) {
  return storeCall("listing designs", [&] {
    auto c = pool_.acquire();
    Transaction t(*c);
    Page page;
    {
      auto q = c->prepare("SELECT n, version FROM listing_shards");
      q.step();
      page.total = q.int64(0);
      page.version = q.int64(1);
    }
    if (offset >= page.total) return page;
    ++listWalks_;
    auto read = [&](const Resume& start) {
      // A second walk replaces the first page. It can use the same cached statement because `q` is
      // reset when the lambda returns.
      page.designs.clear();
      auto q = c->prepare(listSql(sort));
      // OFFSET skips only what lies between the start and the page: for offset 60 and a start that
      // stands for offset 48, 12 designs are stepped over instead of 60.
      q.bind(1, viewer).bind(2, static_cast<int64_t>(limit)).bind(3, offset - start.offset);
      q.bind(4, start.after.count).bind(5, start.after.trend).bind(6, start.after.id);
      while (q.step()) {
        Listed l = listedRow(q);
        l.likedByViewer = q.int64(6) != 0;
        // listedRow puts likes in the key; the download order resumes on dl_cnt, so the key must
        // hold that.
        if (sort == Sort::kMostDownloaded) l.key.count = l.downloads;
        page.designs.push_back(std::move(l));
      }
    };
    const Start start = startFor(sort, offset, page.version, from);
    read(start.at);
    if (readAgain(start, page, offset, limit)) read(exactStart(offset, page.version, from));
    if (likersUpTo > 0 && !page.designs.empty()) {
      std::vector<int64_t> ids;
      for (const Listed& l : page.designs) ids.push_back(l.infoNo);
      page.likers = likersIn(*c, ids, likersUpTo);
      page.likers->version = page.version;
    }
    t.commit();
    return page;
  });
}

Result<Store::ViewerState> SqliteStore::viewerState(int64_t viewer, const std::vector<int64_t>& infoNos) {
  return storeCall("reading the viewer's likes", [&] {
    // One statement per six designs (a page), so one implicit read transaction for a page: no
    // BEGIN and COMMIT to parse and lock. 0 is no design's number.
    constexpr size_t kPerStatement = 6;
    auto c = pool_.acquire();
    ViewerState v;
    std::vector<int64_t> liked;
    // Eight numbers take two statements: six, then two with four zeros as filler. The test for
    // from == 0 lets an empty list run once too, since the version is still wanted.
    for (size_t from = 0; from == 0 || from < infoNos.size(); from += kPerStatement) {
      auto q = c->prepare(
          "SELECT version, (SELECT group_concat(design_id) FROM likes WHERE account_id = ?1 "
          "AND design_id IN (?2, ?3, ?4, ?5, ?6, ?7)) FROM listing_shards");
      q.bind(1, viewer);
      for (size_t i = 0; i < kPerStatement; ++i)
        q.bind(static_cast<int>(i) + 2, from + i < infoNos.size() ? infoNos[from + i] : int64_t{0});
      if (!q.step()) throw std::runtime_error("the listing count row is missing");
      // The version is kept from the first statement. Later ones may see newer likes but not older
      // ones, so a longer list can be ahead of its version, not behind it.
      if (from == 0) v.version = q.int64(0);
      for (int64_t id : idList(q.blob(1))) liked.push_back(id);
    }
    for (int64_t id : infoNos) v.liked.push_back(std::find(liked.begin(), liked.end(), id) != liked.end());
    return v;
  });
}

Result<Store::Walked> SqliteStore::walkOrder(Sort sort, int64_t stride) {
  return storeCall("walking a listing order", [&] {
    auto c = pool_.acquire();
    Transaction t(*c);
    Walked w;
    {
      auto q = c->prepare("SELECT version FROM listing_shards");
      q.step();
      w.version = q.int64(0);
    }
    // Kept for the program's life: the connections cache statements by their text.
    static const std::string kWalks[] = {walkSql(Sort::kNewest, "?1"), walkSql(Sort::kMostLiked, "?1"),
                                         walkSql(Sort::kMostDownloaded, "?1"), walkSql(Sort::kTrending, "?1")};
    // Sort's values must count from 1 in the order of kWalks, or a walk would run in the wrong
    // order without any error.
    auto q = c->prepare(kWalks[static_cast<int>(sort) - 1].c_str());
    q.bind(1, stride);
    while (q.step()) w.keys.push_back({q.int64(0), q.real(1), q.int64(2)});
    // The walk has been stepped to its end, so `q` no longer holds a row although it is still in
    // scope.
    t.commit();
    return w;
  });
}

Result<Store::Likers> SqliteStore::likers(const std::vector<int64_t>& infoNos, size_t maxEach) {
  return storeCall("reading who liked a page", [&] {
    auto c = pool_.acquire();
    Transaction t(*c);
    Likers l = likersIn(*c, infoNos, maxEach);
    {
      // Read in the same transaction as the likes, so the version is the one they belong to
      // although it is fetched last.
      auto q = c->prepare("SELECT version FROM listing_shards");
      if (!q.step()) throw std::runtime_error("the listing count row is missing");
      l.version = q.int64(0);
    }
    t.commit();
    return l;
  });
}

Result<int64_t> SqliteStore::listingVersion() {
  // One read serves every thread for a moment (RecentVersion): a read takes the file locks.
  const int64_t started = steadyMicros(), commits = commits_.load();
  if (auto v = recentVersion_.recent(started, commits)) return *v;
  return storeCall("reading the listing version", [&] {
    auto c = pool_.acquire();
    // data_version moves when another connection (of this process or another) commits to the
    // file, total changes when this one wrote; while neither has, the version read last on
    // this connection still holds. Both are taken before the read, so a commit racing with it
    // shows at the next call.
    SqliteConnection::Seen now{c->dataVersion(), c->totalChanges(), 0};
    SqliteConnection::Seen& seen = c->seen;
    // Both fields of Seen start at -1, so a connection's first call finds a difference and reads
    // the table. totalChanges also moves for rows that have nothing to do with listings, which
    // costs a needless read and nothing worse.
    if (seen.dataVersion != now.dataVersion || seen.totalChanges != now.totalChanges) {
      auto q = c->prepare("SELECT version FROM listing_shards");
      if (!q.step()) throw std::runtime_error("the listing count row is missing");
      now.version = q.int64(0);
      seen = now;
    }
    // Reported even when the table was not read: the unchanged counters confirm the version as of
    // `started`.
    recentVersion_.read(started, commits, seen.version);
    return seen.version;
  });
}

Result<std::optional<Store::Found>> SqliteStore::findListed(int64_t infoNo) {
  return storeCall("looking up a design", [&]() -> std::optional<Found> {
    // One statement, so the version and the row come from one snapshot without BEGIN/COMMIT.
    auto c = pool_.acquire();
    // Built to listedRow's column order, with the version in the free column 6. A hidden design
    // gives nullopt, just as a number with no design does.
    auto q = c->prepare(
        "SELECT d.id, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "
        "(SELECT version FROM listing_shards), d.trend, d.account_id FROM designs d WHERE d.id = ?1 AND d.hidden = 0");
    q.bind(1, infoNo);
    if (!q.step()) return std::nullopt;
    return Found{listedRow(q), q.int64(6)};
  });
}

Result<std::vector<int64_t>> SqliteStore::listedNumbers(int64_t first, int64_t last) {
  return storeCall("listing the design numbers", [&] {
    auto c = pool_.acquire();
    auto q = c->prepare("SELECT id FROM designs WHERE id BETWEEN ?1 AND ?2 AND hidden = 0 ORDER BY id");
    q.bind(1, first);
    q.bind(2, last);
    std::vector<int64_t> numbers;
    while (q.step()) numbers.push_back(q.int64(0));
    return numbers;
  });
}

Result<int64_t> SqliteStore::highestNumber() {
  return storeCall("reading the highest design number", [&] {
    auto c = pool_.acquire();
    // Hidden designs count too. max() over an empty table is NULL, hence the coalesce to 0.
    auto q = c->prepare("SELECT coalesce(max(id), 0) FROM designs");
    q.step();
    return q.int64(0);
  });
}

// Counts one action per device and design. Within one write transaction it reads the design, asks
// `rules`, records the pair and only then raises the counter, so two requests cannot both pass on
// the same old counts. A return before the commit rolls back, leaving commits_ and the version as
// they were. kRecord and kWhat are indexed by Kind and must follow its order: like, report,
// download.
Result<Store::Action> SqliteStore::act(Kind kind, int64_t account, int64_t infoNo, const Rules& rules) {
  static constexpr const char* kRecord[] = {
      "INSERT INTO likes (design_id, account_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING",
      "INSERT INTO reports (design_id, account_id, created_at) VALUES (?1, ?2, unixepoch()) ON CONFLICT DO NOTHING",
      "INSERT INTO downloads (design_id, account_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING"};
  static constexpr const char* kWhat[] = {"counting a like", "counting a report", "counting a download"};
  return storeCall(kWhat[static_cast<int>(kind)], [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    Target target;
    {
      // The LEFT JOIN keeps the design's row when the acting device has none; column 6 then tells
      // a missing device from one whose created_at is 0.
      auto q = c->prepare(
          "SELECT d.account_id, d.good_cnt, d.created_at, d.report_cnt, d.report_base, v.created_at, "
          "v.account_id IS NOT NULL FROM designs d LEFT JOIN devices v ON v.account_id = ?2 "
          "WHERE d.id = ?1 AND d.hidden = 0");
      q.bind(1, infoNo).bind(2, account);
      if (!q.step()) return Action::kNoSuchDesign;
      target = {q.int64(0), q.int64(1), q.int64(2), q.int64(3), q.int64(4), std::nullopt};
      if (q.int64(6) != 0) target.actorRegisteredAt = q.int64(5);
    }
    const std::optional<Effect> effect = rules(target);
    if (!effect) return Action::kNotCounted;
    c->prepare(kRecord[static_cast<int>(kind)]).bind(1, infoNo).bind(2, account).run();
    // The key (design_id, account_id) lets a pair in once; a repeat inserts nothing and changes()
    // is 0, so the counter is not raised again.
    if (c->changes() == 0) return Action::kAlreadyCounted;
    switch (kind) {
      case Kind::kLike:
        c->prepare("UPDATE designs SET good_cnt = good_cnt + 1, trend = ?2 WHERE id = ?1")
            .bind(1, infoNo)
            .bind(2, effect->trend)
            .run();
        changedListing(*c);
        break;
      case Kind::kReport:
        // The target was read with hidden = 0 in this transaction, so writing 0 here cannot bring
        // back a hidden design.
        c->prepare("UPDATE designs SET report_cnt = report_cnt + 1, hidden = ?2 WHERE id = ?1")
            .bind(1, infoNo)
            .bind(2, static_cast<int64_t>(effect->hides ? 1 : 0))
            .run();
        // Listings do not carry the report count, so the version moves only when the design leaves
        // them, taking one off the total.
        if (effect->hides) changedListing(*c, -1);
        break;
      case Kind::kDownload:
        c->prepare("UPDATE designs SET dl_cnt = dl_cnt + 1 WHERE id = ?1").bind(1, infoNo).run();
        changedListing(*c);
        break;
    }
    t.commit();
    return Action::kCounted;
  });
}

// Needs the caller's write transaction, since the row and the listed total change in two
// statements. The trend is worked out from the likes and creation time given, so a design inserted
// with likes ranks by them from the start.
int64_t SqliteStore::insert(SqliteConnection& c, int64_t account, const Design& d, int64_t createdAt, int64_t likes,
                            int64_t downloads) {
  auto q = c.prepare(
      "INSERT INTO designs (account_id, created_at, base_id, base_color_type, body, good_cnt, dl_cnt, trend) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id");
  q.bind(1, account)
      .bind(2, createdAt)
      .bind(3, static_cast<int64_t>(d.baseId))
      .bind(4, static_cast<int64_t>(d.baseColorType))
      .bindBlob(5, DesignBlob::encode(d))
      .bind(6, likes)
      .bind(7, downloads)
      .bind(8, TrendScore::of(likes, createdAt));
  if (!q.step()) throw std::runtime_error("the new design has no id");
  int64_t id = q.int64(0);
  q.run();
  changedListing(c, 1);
  return id;
}

Result<Store::Upload> SqliteStore::uploadIfLastAtMost(int64_t account, const Design& d, int64_t now, int64_t lastAtMost,
                                                      int64_t source) {
  return storeCall("storing an upload", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    // The UPDATE is check and claim in one: with lastAtMost 940, a last upload at 940 passes and
    // becomes `now`, one at 941 does not. An unknown device, a blocked one and one that uploaded
    // too lately all change no row, and `u` goes back as constructed. A failure further down rolls
    // the claim back too.
    c->prepare(
         "UPDATE devices SET last_upload_at = ?2 WHERE account_id = ?1 "
         "AND (last_upload_at IS NULL OR last_upload_at <= ?3) AND uploads_blocked = 0")
        .bind(1, account)
        .bind(2, now)
        .bind(3, lastAtMost)
        .run();
    Upload u;
    if (c->changes() == 0) return u;
    u.infoNo = insert(*c, account, d, now, 0, 0);
    u.trend = TrendScore::of(0, now);
    // The inner SELECT stores NULL when no design has the source's number; 0 or less means no
    // source was given.
    if (source > 0)
      c->prepare("UPDATE designs SET source_id = (SELECT id FROM designs WHERE id = ?2) WHERE id = ?1")
          .bind(1, u.infoNo)
          .bind(2, source)
          .run();
    u.accepted = true;
    t.commit();
    return u;
  });
}

Result<int64_t> SqliteStore::insertDesign(int64_t account, const Design& d, int64_t createdAt, int64_t likes,
                                          int64_t downloads) {
  return storeCall("inserting a design", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    int64_t id = insert(*c, account, d, createdAt, likes, downloads);
    t.commit();
    return id;
  });
}

Status SqliteStore::insertDesigns(int64_t account, const std::vector<Seed>& seeds) {
  auto done = storeCall("inserting designs", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    // All or none: a seed that throws rolls back those before it. Each insert raises the version
    // by one, but other connections see just the final state.
    for (const Seed& s : seeds) insert(*c, account, s.design, s.createdAt, s.likes, s.downloads);
    t.commit();
    return true;
  });
  if (!done) return Error{done.error()};
  return Status::success();
}

Result<std::vector<Store::Reported>> SqliteStore::reported() {
  return storeCall("listing reported designs", [&] {
    auto c = pool_.acquire();
    // report_cnt - report_base is the number of reports since the design was last restored. Unlike
    // reportQueue, this keeps restored designs that were once reported.
    auto q = c->prepare(
        "SELECT id, report_cnt, hidden, created_at, report_cnt - report_base, good_cnt, dl_cnt FROM designs "
        "WHERE report_cnt > 0 OR hidden <> 0 ORDER BY report_cnt DESC, id DESC");
    std::vector<Reported> out;
    while (q.step())
      out.push_back({q.int64(0), q.int64(1), q.int64(2) != 0, q.int64(3), q.int64(4), q.int64(5), q.int64(6)});
    return out;
  });
}

// Returns whether the design was listed, or nullopt when there is none; call inside a write
// transaction.
static std::optional<bool> wasListed(SqliteConnection& c, int64_t infoNo) {
  auto q = c.prepare("SELECT hidden FROM designs WHERE id = ?1");
  q.bind(1, infoNo);
  if (!q.step()) return std::nullopt;
  return q.int64(0) == 0;
}

Result<bool> SqliteStore::setHidden(int64_t infoNo, bool hidden) {
  return storeCall(hidden ? "hiding a design" : "restoring a design", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    auto listed = wasListed(*c, infoNo);
    if (!listed) return false;
    // Restoring sets report_base to report_cnt: after 5 reports the difference starts again at 0,
    // and a sixth makes it 1. The five stay in the total.
    if (hidden) c->prepare("UPDATE designs SET hidden = 1 WHERE id = ?1").bind(1, infoNo).run();
    else c->prepare("UPDATE designs SET hidden = 0, report_base = report_cnt WHERE id = ?1").bind(1, infoNo).run();
    // The listed total moves only if the state does: hiding a listed design (true, true) gives -1,
    // restoring a hidden one (false, false) gives +1, and repeating either changes neither total
    // nor version.
    if (*listed == hidden) changedListing(*c, hidden ? -1 : 1);
    t.commit();
    return true;
  });
}

Result<bool> SqliteStore::remove(int64_t infoNo) {
  return storeCall("deleting a design", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    auto listed = wasListed(*c, infoNo);
    if (!listed) return false;
    // The schema has no foreign keys, so the rows of the pair tables go by hand. Remixes keep
    // their source_id; as AUTOINCREMENT does not give a design number twice, lineage() then finds
    // no source instead of another design.
    c->prepare("DELETE FROM likes WHERE design_id = ?1").bind(1, infoNo).run();
    c->prepare("DELETE FROM reports WHERE design_id = ?1").bind(1, infoNo).run();
    c->prepare("DELETE FROM downloads WHERE design_id = ?1").bind(1, infoNo).run();
    c->prepare("DELETE FROM designs WHERE id = ?1").bind(1, infoNo).run();
    if (*listed) changedListing(*c, -1);
    t.commit();
    return true;
  });
}

Result<Store::Counts> SqliteStore::counts() {
  return storeCall("counting", [&] {
    auto c = pool_.acquire();
    // Six counts in one statement share one snapshot, so they agree without a Transaction. Likes
    // and downloads are counted from their rows, not from the designs' counters, so those given to
    // insertDesign are not among them.
    auto q = c->prepare(
        "SELECT (SELECT count(*) FROM devices), (SELECT count(*) FROM designs), "
        "(SELECT count(*) FROM designs WHERE hidden <> 0), (SELECT count(*) FROM likes), "
        "(SELECT count(*) FROM reports), (SELECT count(*) FROM downloads)");
    q.step();
    return Counts{q.int64(0), q.int64(1), q.int64(2), q.int64(3), q.int64(4), q.int64(5)};
  });
}

// With `create` an existing name is left untouched and gives false; without it an unknown name
// does. A new password ends the operator's sessions in the same transaction, so none outlives the
// old one. It leaves `failures` and `locked` as they are.
Result<bool> SqliteStore::putOperator(const std::string& name, const std::string& passwordHash, bool create) {
  return storeCall(create ? "adding an operator" : "setting an operator's password", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    if (create) {
      c->prepare("INSERT INTO operators (name, password_hash) VALUES (?1, ?2) ON CONFLICT DO NOTHING")
          .bindText(1, name)
          .bindText(2, passwordHash)
          .run();
    } else {
      c->prepare("UPDATE operators SET password_hash = ?2 WHERE name = ?1")
          .bindText(1, name)
          .bindText(2, passwordHash)
          .run();
    }
    // Read before the DELETE, after which changes() would count sessions.
    const bool done = c->changes() > 0;
    if (done && !create) c->prepare("DELETE FROM operator_sessions WHERE operator = ?1").bindText(1, name).run();
    t.commit();
    return done;
  });
}

Result<bool> SqliteStore::removeOperator(const std::string& name) {
  return storeCall("removing an operator", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    c->prepare("DELETE FROM operators WHERE name = ?1").bindText(1, name).run();
    const bool done = c->changes() > 0;
    c->prepare("DELETE FROM operator_sessions WHERE operator = ?1").bindText(1, name).run();
    t.commit();
    return done;
  });
}

Result<std::optional<Store::Operator>> SqliteStore::findOperator(const std::string& name) {
  return storeCall("looking up an operator", [&]() -> std::optional<Operator> {
    auto c = pool_.acquire();
    auto q = c->prepare("SELECT password_hash, failures, locked FROM operators WHERE name = ?1");
    q.bindText(1, name);
    if (!q.step()) return std::nullopt;
    return Operator{name, std::string(q.blob(0)), q.int64(1), q.int64(2) != 0};
  });
}

Result<int64_t> SqliteStore::operatorRefused(const std::string& name, int64_t lockAt) {
  return storeCall("counting a refused sign-in", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    // The right-hand sides see the row as it was: with lockAt 5 and 4 failures, 4 + 1 >= 5 sets
    // `locked`, and RETURNING gives the new count, 5. `locked OR` keeps a lock already set. An
    // unknown name has no row and gives 0.
    auto q = c->prepare(
        "UPDATE operators SET failures = failures + 1, locked = locked OR failures + 1 >= ?2 WHERE name = ?1 "
        "RETURNING failures");
    q.bindText(1, name).bind(2, lockAt);
    const int64_t failures = q.step() ? q.int64(0) : 0;
    // Finishes the UPDATE, which stopped at its returned row; SQLite refuses a COMMIT while a
    // writing statement is in progress, and `q` is still in scope.
    q.run();
    t.commit();
    return failures;
  });
}

Status SqliteStore::operatorAdmitted(const std::string& name, bool unlock) {
  return asStatus(storeCall("clearing refused sign-ins", [&] {
    auto c = pool_.acquire();
    // Without `unlock` a lock stays although the count goes back to 0, so `locked` can be set with
    // no failures.
    c->prepare(unlock ? "UPDATE operators SET failures = 0, locked = 0 WHERE name = ?1"
                      : "UPDATE operators SET failures = 0 WHERE name = ?1")
        .bindText(1, name)
        .run();
    return true;
  }));
}

Status SqliteStore::putSession(const std::string& tokenHash, const Session& s) {
  return asStatus(storeCall("starting a session", [&] {
    auto c = pool_.acquire();
    // token_hash is the primary key and there is no ON CONFLICT, so a hash already stored comes
    // back as an error and the older session stays.
    c->prepare(
         "INSERT INTO operator_sessions (token_hash, operator, form_token, created_at, last_seen_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindText(1, tokenHash)
        .bindText(2, s.operatorName)
        .bindText(3, s.formToken)
        .bind(4, s.createdAt)
        .bind(5, s.lastSeenAt)
        .run();
    return true;
  }));
}

Result<std::optional<Store::Session>> SqliteStore::findSession(const std::string& tokenHash) {
  return storeCall("looking up a session", [&]() -> std::optional<Session> {
    auto c = pool_.acquire();
    // No age limit is applied here: both times are returned with the session.
    auto q = c->prepare(
        "SELECT operator, form_token, created_at, last_seen_at FROM operator_sessions WHERE token_hash = ?1");
    q.bindText(1, tokenHash);
    if (!q.step()) return std::nullopt;
    return Session{std::string(q.blob(0)), std::string(q.blob(1)), q.int64(2), q.int64(3)};
  });
}

Status SqliteStore::touchSession(const std::string& tokenHash, int64_t now) {
  return asStatus(storeCall("keeping a session", [&] {
    auto c = pool_.acquire();
    // A session removed in the meantime matches no row and is not made again; the call still
    // succeeds.
    c->prepare("UPDATE operator_sessions SET last_seen_at = ?2 WHERE token_hash = ?1")
        .bindText(1, tokenHash)
        .bind(2, now)
        .run();
    return true;
  }));
}

Status SqliteStore::removeSession(const std::string& tokenHash) {
  return asStatus(storeCall("ending a session", [&] {
    auto c = pool_.acquire();
    c->prepare("DELETE FROM operator_sessions WHERE token_hash = ?1").bindText(1, tokenHash).run();
    return true;
  }));
}

Status SqliteStore::audit(const AuditEntry& e) {
  return asStatus(storeCall("writing the audit log", [&] {
    auto c = pool_.acquire();
    // One statement that commits by itself, not part of the transaction that made the change it
    // records.
    c->prepare(
         "INSERT INTO audit_log (at, operator, action, design_id, account_id, reason) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, e.at)
        .bindText(2, e.operatorName)
        .bindText(3, e.action)
        .bind(4, e.infoNo)
        .bind(5, e.account)
        .bindText(6, e.reason)
        .run();
    return true;
  }));
}

Result<std::vector<Store::AuditEntry>> SqliteStore::auditLog(int limit) {
  return storeCall("reading the audit log", [&] {
    auto c = pool_.acquire();
    // Ordered by id, not `at`: ids rise with each entry, so entries of the same time keep their
    // order.
    auto q = c->prepare(
        "SELECT at, operator, action, design_id, account_id, reason FROM audit_log ORDER BY id DESC LIMIT ?1");
    q.bind(1, static_cast<int64_t>(limit));
    std::vector<AuditEntry> out;
    while (q.step())
      out.push_back(
          {q.int64(0), std::string(q.blob(1)), std::string(q.blob(2)), q.int64(3), q.int64(4), std::string(q.blob(5))});
    return out;
  });
}

Result<std::optional<Store::Moderated>> SqliteStore::findModerated(int64_t infoNo) {
  return storeCall("looking up a design for operators", [&]() -> std::optional<Moderated> {
    auto c = pool_.acquire();
    Transaction t(*c);
    Moderated m;
    {
      // Hidden designs are found too. The LEFT JOIN with coalesce gives "not blocked" for a design
      // whose device row does not exist, instead of losing the design.
      auto q = c->prepare(
          "SELECT d.id, d.account_id, d.created_at, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "
          "d.report_cnt, d.report_cnt - d.report_base, d.hidden, coalesce(v.uploads_blocked, 0) "
          "FROM designs d LEFT JOIN devices v ON v.account_id = d.account_id WHERE d.id = ?1");
      q.bind(1, infoNo);
      if (!q.step()) return std::nullopt;
      m.infoNo = q.int64(0);
      m.account = q.int64(1);
      m.createdAt = q.int64(2);
      m.design.baseId = static_cast<int32_t>(q.int64(3));
      m.design.baseColorType = static_cast<int32_t>(q.int64(4));
      auto st = DesignBlob::decode(q.blob(5), m.design);
      if (!st) throw std::runtime_error(st.error());
      m.likes = q.int64(6);
      m.downloads = q.int64(7);
      m.reports = q.int64(8);
      m.reportsSinceRestore = q.int64(9);
      m.hidden = q.int64(10) != 0;
      m.uploadsBlocked = q.int64(11) != 0;
    }
    // Reports stored before the created_at column existed have time 0 and so come first. The
    // transaction ties this list to the counts above; it ends by rollback, which loses nothing as
    // it only read.
    auto q = c->prepare("SELECT created_at FROM reports WHERE design_id = ?1 ORDER BY created_at");
    q.bind(1, infoNo);
    while (q.step()) m.reportedAt.push_back(q.int64(0));
    return m;
  });
}

namespace {
// The columns of Store::Reported, in its order, for the operators' lists.
#define LUMI_REPORTED_COLUMNS \
  "d.id, d.report_cnt, d.hidden, d.created_at, d.report_cnt - d.report_base, d.good_cnt, d.dl_cnt, d.account_id "
Store::Reported reportedRow(const SqliteConnection::Statement& q) {
  // Filled by position: the macro's columns, this list and the members of Reported have to change
  // together.
  return {q.int64(0), q.int64(1), q.int64(2) != 0, q.int64(3), q.int64(4), q.int64(5), q.int64(6), q.int64(7)};
}
}  // namespace

Result<std::vector<Store::Reported>> SqliteStore::reportQueue() {
  return storeCall("reading the report queue", [&] {
    auto c = pool_.acquire();
    // The design whose first report is oldest comes first. Restoring one with 5 reports makes
    // report_base 5 and takes it off the queue; a sixth puts it back. A design hidden without a
    // report has a NULL `first`, which SQLite sorts before the numbers.
    auto q = c->prepare("SELECT " LUMI_REPORTED_COLUMNS
                        ", (SELECT min(r.created_at) FROM reports r WHERE r.design_id = d.id) AS first FROM designs d "
                        "WHERE d.report_cnt > d.report_base OR d.hidden <> 0 ORDER BY first, d.id");
    std::vector<Reported> out;
    while (q.step()) out.push_back(reportedRow(q));
    return out;
  });
}

Result<std::vector<Store::Reported>> SqliteStore::designsOfDevice(int64_t account) {
  return storeCall("listing a device's designs", [&] {
    auto c = pool_.acquire();
    auto q = c->prepare("SELECT " LUMI_REPORTED_COLUMNS " FROM designs d WHERE d.account_id = ?1 ORDER BY d.id DESC");
    q.bind(1, account);
    std::vector<Reported> out;
    while (q.step()) out.push_back(reportedRow(q));
    return out;
  });
}

Result<int64_t> SqliteStore::setDeviceHidden(int64_t account, bool hidden) {
  return storeCall(hidden ? "hiding a device's designs" : "restoring a device's designs", [&] {
    auto c = pool_.acquire();
    Transaction t(*c, commits_);
    // Only designs whose state really changes are matched, so changes() is also the change of the
    // total: with 5 designs of which 2 are hidden, hiding changes 3 and passes -3.
    if (hidden) c->prepare("UPDATE designs SET hidden = 1 WHERE account_id = ?1 AND hidden = 0").bind(1, account).run();
    else
      c->prepare("UPDATE designs SET hidden = 0, report_base = report_cnt WHERE account_id = ?1 AND hidden <> 0")
          .bind(1, account)
          .run();
    // Kept now, because changedListing runs an UPDATE of its own and changes() would then tell of
    // that one.
    const int64_t changed = c->changes();
    if (changed > 0) changedListing(*c, hidden ? -changed : changed);
    t.commit();
    return changed;
  });
}

Result<bool> SqliteStore::setUploadsBlocked(int64_t account, bool blocked) {
  return storeCall(blocked ? "blocking a device's uploads" : "allowing a device's uploads", [&] {
    auto c = pool_.acquire();
    c->prepare("UPDATE devices SET uploads_blocked = ?2 WHERE account_id = ?1")
        .bind(1, account)
        .bind(2, static_cast<int64_t>(blocked ? 1 : 0))
        .run();
    // SQLite counts matched rows even if the value stays the same, so this is true for a device
    // that was already blocked and false for an unknown account. The flag takes effect in
    // uploadIfLastAtMost; designs already uploaded stay as they are.
    return c->changes() > 0;
  });
}

Result<Store::Lineage> SqliteStore::lineage(int64_t infoNo, int maxRemixes) {
  return storeCall("reading a design's remixes", [&] {
    auto c = pool_.acquire();
    Transaction t(*c);
    Lineage l;
    {
      // The join drops a source that has since been deleted, leaving `l` as constructed; a hidden
      // source is returned with its flag false.
      auto q =
          c->prepare("SELECT s.id, s.hidden = 0 FROM designs d JOIN designs s ON s.id = d.source_id WHERE d.id = ?1");
      q.bind(1, infoNo);
      if (q.step()) l = {q.int64(0), q.int64(1) != 0, {}};
    }
    auto q = c->prepare("SELECT id FROM designs WHERE source_id = ?1 AND hidden = 0 ORDER BY id DESC LIMIT ?2");
    q.bind(1, infoNo).bind(2, static_cast<int64_t>(maxRemixes));
    while (q.step()) l.remixes.push_back(q.int64(0));
    return l;
  });
}

Result<bool> SqliteStore::insertRoom(const Room& room) {
  return storeCall("making a room", [&] {
    auto c = pool_.acquire();
    // A code already taken inserts nothing and gives false. A room without lastLeft is stored as
    // left at its creation, not as NULL: NULL means someone is inside, and a room nobody ever
    // joined would then escape the leftBy rule of removeEndedRooms.
    c->prepare(
         "INSERT INTO rooms (code, design, seq, clients, created_at, saved_at, last_left) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (code) DO NOTHING")
        .bindText(1, room.code)
        .bindText(2, room.design)
        .bind(3, room.seq)
        .bindText(4, room.clients)
        .bind(5, room.createdAt)
        .bind(6, room.savedAt)
        .bind(7, room.lastLeft.value_or(room.createdAt))
        .run();
    return c->changes() > 0;
  });
}

Result<std::optional<Store::Room>> SqliteStore::findRoom(const std::string& code) {
  return storeCall("reading a room", [&]() -> std::optional<Room> {
    auto c = pool_.acquire();
    auto q = c->prepare(
        "SELECT design, seq, clients, created_at, saved_at, last_left, last_left IS NULL FROM rooms WHERE code = ?1");
    q.bindText(1, code);
    if (!q.step()) return std::nullopt;
    Room r{code, std::string(q.blob(0)), std::string(q.blob(2)), q.int64(1), q.int64(3), q.int64(4), std::nullopt};
    // `last_left IS NULL` decides, because int64 would read NULL as 0, which could be a time.
    if (q.int64(6) == 0) r.lastLeft = q.int64(5);
    return r;
  });
}

Status SqliteStore::saveRoom(const Room& room) {
  auto done = storeCall("saving a room", [&] {
    auto c = pool_.acquire();
    // A code with no row updates nothing and still reports success; the room is not made again.
    auto q = c->prepare(
        "UPDATE rooms SET design = ?2, seq = ?3, clients = ?4, saved_at = ?5, last_left = ?6 WHERE code = ?1");
    q.bindText(1, room.code).bindText(2, room.design).bind(3, room.seq).bindText(4, room.clients).bind(5, room.savedAt);
    // Left unbound, ?6 is NULL: someone is in the room. That relies on the bindings having been
    // cleared when the cached statement was last released.
    if (room.lastLeft) q.bind(6, *room.lastLeft);
    q.run();
    return true;
  });
  if (!done) return Error{done.error()};
  return {};
}

Result<int64_t> SqliteStore::removeEndedRooms(int64_t leftBy, int64_t savedBy) {
  return storeCall("removing ended rooms", [&] {
    auto c = pool_.acquire();
    // A NULL last_left does not satisfy <=, so an occupied room escapes the first test; the second
    // removes it once its last save is as old as savedBy. Both bounds are included.
    c->prepare("DELETE FROM rooms WHERE last_left <= ?1 OR (last_left IS NULL AND saved_at <= ?2)")
        .bind(1, leftBy)
        .bind(2, savedBy)
        .run();
    return c->changes();
  });
}
