#include "server/store/postgres/PostgresStore.h"

#include <algorithm>
#include <pqxx/pqxx>
#include <stdexcept>
#include <tuple>

#include "server/store/DesignBlob.h"
#include "server/store/StoreCall.h"
#include "server/store/TrendScore.h"

namespace {
// Schema upgrades, in order; schema_version holds how many have been applied.
const char* const kMigrations[] = {
    R"(CREATE TABLE devices (
         account_id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
         uuid TEXT NOT NULL UNIQUE,
         created_at BIGINT NOT NULL,
         last_upload_at BIGINT);
       CREATE TABLE designs (
         id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
         account_id BIGINT NOT NULL,
         created_at BIGINT NOT NULL,
         base_id INTEGER NOT NULL,
         base_color_type INTEGER NOT NULL,
         body BYTEA NOT NULL,
         good_cnt BIGINT NOT NULL DEFAULT 0,
         dl_cnt BIGINT NOT NULL DEFAULT 0,
         report_cnt BIGINT NOT NULL DEFAULT 0,
         report_base BIGINT NOT NULL DEFAULT 0,
         hidden INTEGER NOT NULL DEFAULT 0,
         trend DOUBLE PRECISION NOT NULL);
       CREATE INDEX designs_newest ON designs (id DESC) WHERE hidden = 0;
       CREATE INDEX designs_liked ON designs (good_cnt DESC, id DESC) WHERE hidden = 0;
       CREATE INDEX designs_downloaded ON designs (dl_cnt DESC, id DESC) WHERE hidden = 0;
       CREATE INDEX designs_trending ON designs (trend DESC, id DESC) WHERE hidden = 0;
       CREATE INDEX designs_reported ON designs (report_cnt DESC, id DESC) WHERE report_cnt > 0 OR hidden <> 0;
       CREATE TABLE likes (design_id BIGINT NOT NULL, account_id BIGINT NOT NULL,
                           PRIMARY KEY (design_id, account_id));
       CREATE TABLE reports (design_id BIGINT NOT NULL, account_id BIGINT NOT NULL,
                             PRIMARY KEY (design_id, account_id));
       CREATE TABLE downloads (design_id BIGINT NOT NULL, account_id BIGINT NOT NULL,
                               PRIMARY KEY (design_id, account_id));)",
    // ttlCnt of every listing, kept with each change instead of counted per request.
    R"(CREATE TABLE listed_count (n BIGINT NOT NULL);
       INSERT INTO listed_count (n) SELECT count(*) FROM designs WHERE hidden = 0;)",
    // Devices never used after registering are removed after a while; one that liked,
    // reported, downloaded or uploaded before this upgrade counts as used.
    R"(ALTER TABLE devices ADD COLUMN used_at BIGINT;
       UPDATE devices SET used_at = created_at WHERE last_upload_at IS NOT NULL
         OR account_id IN (SELECT account_id FROM likes UNION SELECT account_id FROM reports
                           UNION SELECT account_id FROM downloads);
       CREATE INDEX devices_unused ON devices (created_at) WHERE used_at IS NULL;)",
    // The listing version: raised by every write that can change a listing, so cached pages
    // know when they are stale.
    R"(ALTER TABLE listed_count ADD COLUMN version BIGINT NOT NULL DEFAULT 0;)",
    // Every raise of the listing version is announced at commit, whoever wrote it (a server,
    // an operator command), so servers can drop their cached pages without asking.
    R"(CREATE OR REPLACE FUNCTION listing_changed() RETURNS trigger LANGUAGE plpgsql AS $$
         BEGIN
           IF NEW.version IS DISTINCT FROM OLD.version THEN
             PERFORM pg_notify(TG_TABLE_SCHEMA || '.listing', NEW.version::text);
           END IF;
           RETURN NULL;
         END $$;
       DROP TRIGGER IF EXISTS listing_changed ON listed_count;
       CREATE TRIGGER listing_changed AFTER UPDATE ON listed_count
         FOR EACH ROW EXECUTE FUNCTION listing_changed();)",
};
constexpr int64_t kSchemaVersion = sizeof(kMigrations) / sizeof(kMigrations[0]);
// Servers starting together on one database take turns at the schema.
constexpr int64_t kMigrationLock = 0x4c756d6954726f76;

// $4, $5 and $6 are the sort key (count, trend, id) the page starts after; $3 designs after it
// are skipped. Every statement names all six parameters so that all take the same arguments.
#define LUMI_LIST(AFTER, ORDER)                                                                     \
  "SELECT d.id, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "                       \
  "EXISTS (SELECT 1 FROM likes l WHERE l.design_id = d.id AND l.account_id = $1::bigint), d.trend " \
  "FROM designs d WHERE d.hidden = 0 AND " AFTER " ORDER BY " ORDER " LIMIT $2::bigint OFFSET $3::bigint"

// Every statement the store runs, prepared on each connection by name.
const std::pair<const char*, const char*> kStatements[] = {
    {"register", "INSERT INTO devices (uuid, created_at) VALUES ($1::text, $2::bigint) ON CONFLICT (uuid) DO NOTHING"},
    {"find_device", "SELECT account_id, created_at, used_at IS NOT NULL FROM devices WHERE uuid = $1::text"},
    {"mark_used", "UPDATE devices SET used_at = $2::bigint WHERE account_id = $1::bigint AND used_at IS NULL"},
    {"remove_unused", "DELETE FROM devices WHERE used_at IS NULL AND created_at < $1::bigint"},
    {"device_registered", "SELECT created_at FROM devices WHERE account_id = $1::bigint"},
    {"count_listed", "SELECT n, version FROM listed_count"},
    {"add_listed", "UPDATE listed_count SET n = n + $1::bigint, version = version + 1"},
    {"viewer_state",
     "SELECT (SELECT version FROM listed_count), "
     "ARRAY(SELECT design_id FROM likes WHERE account_id = $1::bigint AND design_id = ANY ($2::bigint[]))"},
    {"likers",
     "SELECT (SELECT version FROM listed_count), "
     "ARRAY(SELECT account_id FROM likes WHERE design_id = d.id ORDER BY account_id LIMIT $2::bigint + 1) "
     "FROM unnest($1::bigint[]) WITH ORDINALITY AS d(id, n) ORDER BY d.n"},
    {"find_listed",
     "SELECT d.id, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, (SELECT version FROM listed_count), "
     "d.trend FROM designs d WHERE d.id = $1::bigint AND d.hidden = 0"},
    {"was_listed", "SELECT hidden = 0 FROM designs WHERE id = $1::bigint FOR UPDATE"},
    {"list_1",
     LUMI_LIST("d.id < $6::bigint AND $4::bigint IS NOT NULL AND $5::double precision IS NOT NULL", "d.id DESC")},
    {"list_2", LUMI_LIST("(d.good_cnt, d.id) < ($4::bigint, $6::bigint) AND $5::double precision IS NOT NULL",
                         "d.good_cnt DESC, d.id DESC")},
    {"list_3", LUMI_LIST("(d.dl_cnt, d.id) < ($4::bigint, $6::bigint) AND $5::double precision IS NOT NULL",
                         "d.dl_cnt DESC, d.id DESC")},
    {"list_4", LUMI_LIST("(d.trend, d.id) < ($5::double precision, $6::bigint) AND $4::bigint IS NOT NULL",
                         "d.trend DESC, d.id DESC")},
    {"lock_listed",
     "SELECT good_cnt, created_at, report_cnt, report_base, account_id FROM designs WHERE id = $1::bigint "
     "AND hidden = 0 FOR UPDATE"},
    {"add_like", "INSERT INTO likes (design_id, account_id) VALUES ($1::bigint, $2::bigint) ON CONFLICT DO NOTHING"},
    {"count_like", "UPDATE designs SET good_cnt = good_cnt + 1, trend = $2::double precision WHERE id = $1::bigint"},
    {"add_report",
     "INSERT INTO reports (design_id, account_id) VALUES ($1::bigint, $2::bigint) ON CONFLICT DO NOTHING"},
    {"count_report", "UPDATE designs SET report_cnt = report_cnt + 1, hidden = $2::integer WHERE id = $1::bigint"},
    {"add_download",
     "INSERT INTO downloads (design_id, account_id) VALUES ($1::bigint, $2::bigint) ON CONFLICT DO NOTHING"},
    {"count_download", "UPDATE designs SET dl_cnt = dl_cnt + 1 WHERE id = $1::bigint"},
    {"claim_upload",
     "UPDATE devices SET last_upload_at = $2::bigint WHERE account_id = $1::bigint "
     "AND (last_upload_at IS NULL OR last_upload_at <= $3::bigint)"},
    {"insert_design",
     "INSERT INTO designs (account_id, created_at, base_id, base_color_type, body, good_cnt, dl_cnt, trend) "
     "VALUES ($1::bigint, $2::bigint, $3::integer, $4::integer, $5::bytea, $6::bigint, $7::bigint, "
     "$8::double precision) RETURNING id"},
    {"reported",
     "SELECT id, report_cnt, hidden, created_at, report_cnt - report_base, good_cnt, dl_cnt FROM designs "
     "WHERE report_cnt > 0 OR hidden <> 0 ORDER BY report_cnt DESC, id DESC"},
    {"hide", "UPDATE designs SET hidden = 1 WHERE id = $1::bigint"},
    {"restore", "UPDATE designs SET hidden = 0, report_base = report_cnt WHERE id = $1::bigint"},
    {"delete_likes", "DELETE FROM likes WHERE design_id = $1::bigint"},
    {"delete_reports", "DELETE FROM reports WHERE design_id = $1::bigint"},
    {"delete_downloads", "DELETE FROM downloads WHERE design_id = $1::bigint"},
    {"delete_design", "DELETE FROM designs WHERE id = $1::bigint"},
    {"health",
     // Lag is the age of the last replayed transaction only while more has been received than
     // replayed; a replica that has replayed all it has (an idle primary, or a walreceiver that
     // has not reported since a restart) is not behind.
     "SELECT pg_is_in_recovery(), CASE WHEN NOT pg_is_in_recovery() "
     "OR COALESCE(pg_last_wal_receive_lsn(), pg_last_wal_replay_lsn()) <= pg_last_wal_replay_lsn() THEN 0 "
     "ELSE COALESCE(EXTRACT(EPOCH FROM now() - pg_last_xact_replay_timestamp()), 0) END::float8"},
    {"counts",
     "SELECT (SELECT count(*) FROM devices), (SELECT count(*) FROM designs), "
     "(SELECT count(*) FROM designs WHERE hidden <> 0), (SELECT count(*) FROM likes), "
     "(SELECT count(*) FROM reports), (SELECT count(*) FROM downloads)"},
};
#undef LUMI_LIST

// The listing's SQL. It is sent with its arguments each time rather than run as a prepared
// statement: after a few runs PostgreSQL would plan a prepared one for unknown arguments, and at
// a million designs that generic plan sorts the table instead of seeking in the index.
const char* listSql(Store::Sort sort) {
  const char* name = nullptr;
  switch (sort) {
    case Store::Sort::kNewest:
      name = "list_1";
      break;
    case Store::Sort::kMostLiked:
      name = "list_2";
      break;
    case Store::Sort::kMostDownloaded:
      name = "list_3";
      break;
    case Store::Sort::kTrending:
      name = "list_4";
      break;
  }
  for (const auto& [n, sql] : kStatements)
    if (name && std::string_view(n) == name) return sql;
  throw std::logic_error("unknown sort order");
}

void migrate(pqxx::connection_base& c) {
  pqxx::work w(c);
  w.exec_params("SELECT pg_advisory_xact_lock($1::bigint)", kMigrationLock);
  w.exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
  auto r = w.exec("SELECT version FROM schema_version");
  int64_t version = r.empty() ? 0 : r[0][0].as<int64_t>();
  if (version > kSchemaVersion)
    throw std::runtime_error("the database has schema version " + std::to_string(version) +
                             ", newer than this server knows (" + std::to_string(kSchemaVersion) + ")");
  for (int64_t v = version; v < kSchemaVersion; ++v) w.exec(kMigrations[v]);
  if (r.empty()) w.exec_params("INSERT INTO schema_version (version) VALUES ($1::bigint)", kSchemaVersion);
  else w.exec_params("UPDATE schema_version SET version = $1::bigint", kSchemaVersion);
  w.commit();
}

int64_t insert(pqxx::work& w, int64_t account, const Design& d, int64_t createdAt, int64_t likes, int64_t downloads) {
  auto r =
      w.exec_prepared1("insert_design", account, createdAt, d.baseId, d.baseColorType,
                       pqxx::binarystring(DesignBlob::encode(d)), likes, downloads, TrendScore::of(likes, createdAt));
  w.exec_prepared0("add_listed", 1);
  return r[0].as<int64_t>();
}

// A bigint[] parameter.
std::string idArray(const std::vector<int64_t>& ids) {
  std::string out = "{";
  for (int64_t id : ids) out += (out.size() > 1 ? "," : "") + std::to_string(id);
  return out + '}';
}
std::vector<int64_t> int64Array(const pqxx::field& f) {
  std::vector<int64_t> out;
  auto parser = f.as_array();
  for (auto [kind, text] = parser.get_next(); kind != pqxx::array_parser::juncture::done;
       std::tie(kind, text) = parser.get_next())
    if (kind == pqxx::array_parser::juncture::string_value) out.push_back(std::stoll(text));
  return out;
}
// A design row of a listing or lookup: id, base_id, base_color_type, body, good_cnt, dl_cnt,
// (column 6 is the caller's), trend. The key counts likes.
Store::Listed listedRow(const pqxx::row& row) {
  Store::Listed l;
  l.infoNo = row[0].as<int64_t>();
  l.design.baseId = row[1].as<int32_t>();
  l.design.baseColorType = row[2].as<int32_t>();
  pqxx::binarystring body(row[3]);
  auto st = DesignBlob::decode(body.str(), l.design);
  if (!st) throw std::runtime_error(st.error());
  l.likes = row[4].as<int64_t>();
  l.downloads = row[5].as<int64_t>();
  l.key = {l.likes, row[7].as<double>(), l.infoNo};
  return l;
}
}  // namespace

namespace {
// A pooled connection that the server lost (a database restart, a dropped link) fails its
// next use with broken_connection and reconnects on the use after. Nothing was committed
// then, so the operation is run again, on whichever connection the pool hands out next.
template <class F>
auto pgCall(const char* operation, F&& body) {
  return storeCall(operation, [&] {
    for (int attempt = 1;; ++attempt) {
      try {
        return body();
      } catch (const pqxx::broken_connection&) {
        if (attempt == 4) throw;
      }
    }
  });
}
}  // namespace

// Connected on first use, and again on the use after a failure.
struct PostgresStore::Connection : pqxx::lazyconnection {
  using pqxx::lazyconnection::lazyconnection;
};

PostgresStore::~PostgresStore() = default;

Result<std::unique_ptr<Store>> PostgresStore::open(const std::string& url, int connections, Role role) {
  return storeCall("opening the PostgreSQL database", [&]() -> std::unique_ptr<Store> {
    std::unique_ptr<PostgresStore> s(new PostgresStore());
    for (int i = 0; i < connections; ++i) {
      auto c = std::make_unique<Connection>(url);
      // The primary must answer now: a server that cannot reach it does not start.
      if (role == Role::kPrimary && i == 0) migrate(*c);
      else if (role == Role::kPrimary) pqxx::nontransaction(*c).exec("SELECT 1");
      for (auto& [name, sql] : kStatements) c->prepare(name, sql);
      s->pool_.add(std::move(c));
    }
    return s;
  });
}

Result<Store::Health> PostgresStore::health() {
  return pgCall("checking the database", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared1("health");
    return Health{r[0].as<bool>(), r[1].as<double>()};
  });
}

Result<Store::Registration> PostgresStore::registerDevice(const std::string& uuid, int64_t now) {
  return pgCall("registering a device", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    Registration r;
    r.created = w.exec_prepared0("register", uuid, now).affected_rows() > 0;
    r.accountId = w.exec_prepared1("find_device", uuid)[0].as<int64_t>();
    w.commit();
    return r;
  });
}

Result<std::optional<Store::Device>> PostgresStore::findDevice(const std::string& uuid) {
  return pgCall("looking up a device", [&]() -> std::optional<Device> {
    auto c = pool_.acquire();
    pqxx::read_transaction w(*c);
    auto r = w.exec_prepared("find_device", uuid);
    if (r.empty()) return std::nullopt;
    return Device{r[0][0].as<int64_t>(), r[0][1].as<int64_t>(), r[0][2].as<bool>()};
  });
}

Result<bool> PostgresStore::markUsed(int64_t account, int64_t now) {
  return pgCall("marking a device used", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    bool marked = w.exec_prepared0("mark_used", account, now).affected_rows() > 0;
    w.commit();
    return marked;
  });
}

Result<int64_t> PostgresStore::removeUnusedDevices(int64_t registeredBefore) {
  return pgCall("removing unused devices", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    auto n = static_cast<int64_t>(w.exec_prepared0("remove_unused", registeredBefore).affected_rows());
    w.commit();
    return n;
  });
}

Result<Store::Page> PostgresStore::listFrom(Sort sort, int64_t offset, int limit, int64_t viewer,
                                            const std::optional<Resume>& from) {
  return pgCall("listing designs", [&] {
    auto c = pool_.acquire();
    pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> w(*c);
    Page page;
    auto counted = w.exec_prepared1("count_listed");
    page.total = counted[0].as<int64_t>();
    page.version = counted[1].as<int64_t>();
    if (offset >= page.total) return page;
    ++listWalks_;
    // A place read at another version may have moved; walk from the start then.
    const Resume start = from && from->version == page.version ? *from : Resume{kBeforeFirst, 0, page.version};
    for (const auto& row : w.exec_params(listSql(sort), viewer, static_cast<int64_t>(limit), offset - start.offset,
                                         start.after.count, start.after.trend, start.after.id)) {
      Listed l = listedRow(row);
      l.likedByViewer = row[6].as<bool>();
      if (sort == Sort::kMostDownloaded) l.key.count = l.downloads;
      page.designs.push_back(std::move(l));
    }
    w.commit();
    return page;
  });
}

Result<Store::Likers> PostgresStore::likers(const std::vector<int64_t>& infoNos, size_t maxEach) {
  return pgCall("reading who liked a page", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    Likers l;
    if (infoNos.empty()) {
      l.version = w.exec_prepared1("count_listed")[1].as<int64_t>();
      return l;
    }
    auto r = w.exec_prepared("likers", idArray(infoNos), static_cast<int64_t>(maxEach));
    for (const auto& row : r) {
      l.version = row[0].as<int64_t>();
      std::vector<int64_t> ids = int64Array(row[1]);
      if (ids.size() > maxEach) l.of.emplace_back();
      else l.of.emplace_back(std::move(ids));
    }
    return l;
  });
}

Result<Store::ViewerState> PostgresStore::viewerState(int64_t viewer, const std::vector<int64_t>& infoNos) {
  return pgCall("reading the viewer's likes", [&] {
    const std::string ids = idArray(infoNos);
    auto c = pool_.acquire();
    // One statement sees one snapshot by itself: no BEGIN and COMMIT round trips.
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared1("viewer_state", viewer, ids);
    ViewerState v;
    v.version = r[0].as<int64_t>();
    const std::vector<int64_t> liked = int64Array(r[1]);
    for (int64_t id : infoNos) v.liked.push_back(std::find(liked.begin(), liked.end(), id) != liked.end());
    return v;
  });
}

Result<std::optional<Store::Found>> PostgresStore::findListed(int64_t infoNo) {
  return pgCall("looking up a design", [&]() -> std::optional<Found> {
    auto c = pool_.acquire();
    // One statement sees one snapshot by itself: no BEGIN and COMMIT round trips.
    pqxx::nontransaction w(*c);
    auto rows = w.exec_prepared("find_listed", infoNo);
    if (rows.empty()) return std::nullopt;
    return Found{listedRow(rows[0]), rows[0][6].as<int64_t>()};
  });
}

Result<Store::Action> PostgresStore::act(Kind kind, int64_t account, int64_t infoNo, const Rules& rules) {
  static constexpr const char* kRecord[] = {"add_like", "add_report", "add_download"};
  static constexpr const char* kWhat[] = {"counting a like", "counting a report", "counting a download"};
  return pgCall(kWhat[static_cast<int>(kind)], [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    auto d = w.exec_prepared("lock_listed", infoNo);
    if (d.empty()) return Action::kNoSuchDesign;
    Target target{d[0][4].as<int64_t>(), d[0][0].as<int64_t>(), d[0][1].as<int64_t>(),
                  d[0][2].as<int64_t>(), d[0][3].as<int64_t>(), std::nullopt};
    if (kind == Kind::kReport) {
      auto device = w.exec_prepared("device_registered", account);
      if (!device.empty()) target.actorRegisteredAt = device[0][0].as<int64_t>();
    }
    const std::optional<Effect> effect = rules(target);
    if (!effect) return Action::kNotCounted;
    if (w.exec_prepared0(kRecord[static_cast<int>(kind)], infoNo, account).affected_rows() == 0)
      return Action::kAlreadyCounted;
    switch (kind) {
      case Kind::kLike:
        w.exec_prepared0("count_like", infoNo, effect->trend);
        w.exec_prepared0("add_listed", 0);
        break;
      case Kind::kReport:
        w.exec_prepared0("count_report", infoNo, effect->hides ? 1 : 0);
        if (effect->hides) w.exec_prepared0("add_listed", -1);
        break;
      case Kind::kDownload:
        w.exec_prepared0("count_download", infoNo);
        w.exec_prepared0("add_listed", 0);
        break;
    }
    w.commit();
    return Action::kCounted;
  });
}

Result<Store::Upload> PostgresStore::uploadIfLastAtMost(int64_t account, const Design& d, int64_t now,
                                                        int64_t lastAtMost) {
  return pgCall("storing an upload", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    Upload u;
    if (w.exec_prepared0("claim_upload", account, now, lastAtMost).affected_rows() == 0) return u;
    u.infoNo = insert(w, account, d, now, 0, 0);
    u.accepted = true;
    w.commit();
    return u;
  });
}

Result<int64_t> PostgresStore::insertDesign(int64_t account, const Design& d, int64_t createdAt, int64_t likes,
                                            int64_t downloads) {
  return pgCall("inserting a design", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    int64_t id = insert(w, account, d, createdAt, likes, downloads);
    w.commit();
    return id;
  });
}

Status PostgresStore::insertDesigns(int64_t account, const std::vector<Seed>& seeds) {
  auto done = pgCall("inserting designs", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    // Many rows a statement: a round trip per design would take most of the time.
    constexpr size_t kRowsPerStatement = 500;
    for (size_t from = 0; from < seeds.size(); from += kRowsPerStatement) {
      std::string sql =
          "INSERT INTO designs (account_id, created_at, base_id, base_color_type, body, good_cnt, dl_cnt, trend) "
          "VALUES ";
      for (size_t i = from; i < std::min(seeds.size(), from + kRowsPerStatement); ++i) {
        const Seed& s = seeds[i];
        if (i > from) sql += ',';
        sql += '(' + std::to_string(account) + ',' + std::to_string(s.createdAt) + ',' +
               std::to_string(s.design.baseId) + ',' + std::to_string(s.design.baseColorType) + ',' +
               w.quote_raw(DesignBlob::encode(s.design)) + ',' + std::to_string(s.likes) + ',' +
               std::to_string(s.downloads) + ',' + w.quote(TrendScore::of(s.likes, s.createdAt)) + ')';
      }
      w.exec0(sql);
    }
    w.exec_prepared0("add_listed", static_cast<int64_t>(seeds.size()));
    w.commit();
    return true;
  });
  if (!done) return Error{done.error()};
  return Status::success();
}

Result<std::vector<Store::Reported>> PostgresStore::reported() {
  return pgCall("listing reported designs", [&] {
    auto c = pool_.acquire();
    pqxx::read_transaction w(*c);
    std::vector<Reported> out;
    for (const auto& row : w.exec_prepared("reported"))
      out.push_back({row[0].as<int64_t>(), row[1].as<int64_t>(), row[2].as<int>() != 0, row[3].as<int64_t>(),
                     row[4].as<int64_t>(), row[5].as<int64_t>(), row[6].as<int64_t>()});
    return out;
  });
}

Result<bool> PostgresStore::setHidden(int64_t infoNo, bool hidden) {
  return pgCall(hidden ? "hiding a design" : "restoring a design", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    auto listed = w.exec_prepared("was_listed", infoNo);
    if (listed.empty()) return false;
    w.exec_prepared0(hidden ? "hide" : "restore", infoNo);
    if (listed[0][0].as<bool>() == hidden) w.exec_prepared0("add_listed", hidden ? -1 : 1);
    w.commit();
    return true;
  });
}

Result<bool> PostgresStore::remove(int64_t infoNo) {
  return pgCall("deleting a design", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    auto listed = w.exec_prepared("was_listed", infoNo);
    if (listed.empty()) return false;
    w.exec_prepared0("delete_likes", infoNo);
    w.exec_prepared0("delete_reports", infoNo);
    w.exec_prepared0("delete_downloads", infoNo);
    w.exec_prepared0("delete_design", infoNo);
    if (listed[0][0].as<bool>()) w.exec_prepared0("add_listed", -1);
    w.commit();
    return true;
  });
}

Result<Store::Counts> PostgresStore::counts() {
  return pgCall("counting", [&] {
    auto c = pool_.acquire();
    pqxx::read_transaction w(*c);
    auto r = w.exec_prepared1("counts");
    return Counts{r[0].as<int64_t>(), r[1].as<int64_t>(), r[2].as<int64_t>(),
                  r[3].as<int64_t>(), r[4].as<int64_t>(), r[5].as<int64_t>()};
  });
}
