#include "server/store/postgres/PostgresStore.h"

#include <algorithm>
#include <chrono>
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
    // The moderation console: operators, their sessions, the audit log, when each report came
    // and which devices may no longer upload.
    R"(CREATE TABLE operators (name TEXT PRIMARY KEY, password_hash TEXT NOT NULL,
                              failures BIGINT NOT NULL DEFAULT 0, locked BOOLEAN NOT NULL DEFAULT false);
       CREATE TABLE operator_sessions (token_hash TEXT PRIMARY KEY, operator TEXT NOT NULL,
                                      form_token TEXT NOT NULL, created_at BIGINT NOT NULL,
                                      last_seen_at BIGINT NOT NULL);
       CREATE TABLE audit_log (id BIGSERIAL PRIMARY KEY, at BIGINT NOT NULL, operator TEXT NOT NULL,
                              action TEXT NOT NULL, design_id BIGINT NOT NULL, account_id BIGINT NOT NULL,
                              reason TEXT NOT NULL);
       ALTER TABLE reports ADD COLUMN created_at BIGINT NOT NULL DEFAULT 0;
       ALTER TABLE devices ADD COLUMN uploads_blocked BOOLEAN NOT NULL DEFAULT false;
       CREATE INDEX designs_of_device ON designs (account_id, id DESC);)",
    // Remixes: the design an upload was made from.
    R"(ALTER TABLE designs ADD COLUMN source_id BIGINT;
       CREATE INDEX designs_remixes ON designs (source_id, id DESC) WHERE source_id IS NOT NULL AND hidden = 0;)",
    // The listed total and the listing version, spread over rows so that concurrent writes do
    // not queue for one row's lock until their commit: a write raises the row of its own
    // connection, and readers add the rows up. The sum rises with every write that commits,
    // and since no row ever falls, two snapshots with the same sum saw the same writes.
    // The servers announce their raises themselves, after commit (see commitRaised): a
    // transaction that notifies holds one database-wide lock across its commit, which would
    // queue every upload behind the one before it. The trigger still announces a raise made
    // any other way (a person's SQL).
    R"(CREATE TABLE listing_shards (shard INTEGER PRIMARY KEY, n BIGINT NOT NULL, version BIGINT NOT NULL);
       INSERT INTO listing_shards (shard, n, version)
         SELECT s, CASE WHEN s = 0 THEN c.n ELSE 0 END, CASE WHEN s = 0 THEN c.version ELSE 0 END
         FROM generate_series(0, 63) AS s, listed_count AS c;
       DROP TABLE listed_count;
       CREATE OR REPLACE FUNCTION listing_changed() RETURNS trigger LANGUAGE plpgsql AS $$
         BEGIN
           IF NEW.version IS DISTINCT FROM OLD.version
              AND current_setting('lumitrove.announce', true) IS DISTINCT FROM 'after commit' THEN
             PERFORM pg_notify(TG_TABLE_SCHEMA || '.listing',
                               (SELECT sum(version) FROM listing_shards)::bigint::text);
           END IF;
           RETURN NULL;
         END $$;
       CREATE TRIGGER listing_changed AFTER UPDATE ON listing_shards
         FOR EACH ROW EXECUTE FUNCTION listing_changed();)",
    // Rooms of people designing together; last_left is NULL while someone is in the room.
    R"(CREATE TABLE rooms (code TEXT PRIMARY KEY, design TEXT NOT NULL, seq BIGINT NOT NULL, clients TEXT NOT NULL,
                          created_at BIGINT NOT NULL, saved_at BIGINT NOT NULL, last_left BIGINT);)",
};
constexpr int64_t kSchemaVersion = sizeof(kMigrations) / sizeof(kMigrations[0]);
// Servers starting together on one database take turns at the schema.
constexpr int64_t kMigrationLock = 0x4c756d6954726f76;

// $4, $5 and $6 are the sort key (count, trend, id) the page starts after; $3 designs after it
// are skipped. Every statement names all six parameters so that all take the same arguments.
#define LUMI_LIST(AFTER, ORDER)                                                                      \
  "SELECT d.id, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "                        \
  "EXISTS (SELECT 1 FROM likes l WHERE l.design_id = d.id AND l.account_id = $1::bigint), d.trend, " \
  "d.account_id "                                                                                    \
  "FROM designs d WHERE d.hidden = 0 AND " AFTER " ORDER BY " ORDER " LIMIT $2::bigint OFFSET $3::bigint"

// Every statement the store runs, prepared on each connection by name.
const std::pair<const char*, const char*> kStatements[] = {
    {"register", "INSERT INTO devices (uuid, created_at) VALUES ($1::text, $2::bigint) ON CONFLICT (uuid) DO NOTHING"},
    {"find_device", "SELECT account_id, created_at, used_at IS NOT NULL FROM devices WHERE uuid = $1::text"},
    {"mark_used", "UPDATE devices SET used_at = $2::bigint WHERE account_id = $1::bigint AND used_at IS NULL"},
    {"remove_unused", "DELETE FROM devices WHERE used_at IS NULL AND created_at < $1::bigint"},
    {"device_registered", "SELECT created_at FROM devices WHERE account_id = $1::bigint"},
    {"count_listed", "SELECT sum(n)::bigint, sum(version)::bigint FROM listing_shards"},
    // The connection's own row of the 64 that the schema made; marks the transaction as one
    // that announces after its commit, so the trigger stays quiet.
    {"add_listed",
     "UPDATE listing_shards SET n = n + $1::bigint, version = version + 1 WHERE shard = pg_backend_pid() % 64 "
     "AND set_config('lumitrove.announce', 'after commit', true) IS NOT NULL"},
    // In a transaction of its own that need not wait for the disk: a notice lost in a crash
    // costs nothing, as the listeners drop their pages when their connection goes.
    {"announce",
     "SELECT set_config('synchronous_commit', 'off', true), "
     "pg_notify(current_schema() || '.listing', (SELECT sum(version) FROM listing_shards)::bigint::text)"},
    {"viewer_state",
     "SELECT (SELECT sum(version)::bigint FROM listing_shards), "
     "ARRAY(SELECT design_id FROM likes WHERE account_id = $1::bigint AND design_id = ANY ($2::bigint[]))"},
    {"likers",
     "SELECT (SELECT sum(version)::bigint FROM listing_shards), "
     "ARRAY(SELECT account_id FROM likes WHERE design_id = d.id ORDER BY account_id LIMIT $2::bigint + 1) "
     "FROM unnest($1::bigint[]) WITH ORDINALITY AS d(id, n) ORDER BY d.n"},
    {"find_listed",
     "SELECT d.id, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "
     "(SELECT sum(version)::bigint FROM listing_shards), d.trend, d.account_id "
     "FROM designs d WHERE d.id = $1::bigint AND d.hidden = 0"},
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
     "INSERT INTO reports (design_id, account_id, created_at) VALUES ($1::bigint, $2::bigint, "
     "extract(epoch FROM now())::bigint) ON CONFLICT DO NOTHING"},
    {"count_report", "UPDATE designs SET report_cnt = report_cnt + 1, hidden = $2::integer WHERE id = $1::bigint"},
    {"add_download",
     "INSERT INTO downloads (design_id, account_id) VALUES ($1::bigint, $2::bigint) ON CONFLICT DO NOTHING"},
    {"count_download", "UPDATE designs SET dl_cnt = dl_cnt + 1 WHERE id = $1::bigint"},
    // An upload in one statement, so that it costs one round trip between its begin and its
    // commit: the device's interval claimed, the design inserted only if it was, and the
    // connection's listing row raised only if it was (marked as announcing after the commit,
    // before the row's trigger runs). The id, or null when the claim failed.
    {"upload",
     "WITH claim AS (UPDATE devices SET last_upload_at = $2::bigint WHERE account_id = $1::bigint "
     "AND (last_upload_at IS NULL OR last_upload_at <= $3::bigint) AND NOT uploads_blocked RETURNING account_id), "
     "ins AS (INSERT INTO designs (account_id, created_at, base_id, base_color_type, body, good_cnt, dl_cnt, trend, "
     "source_id) SELECT account_id, $2::bigint, $4::integer, $5::integer, $6::bytea, 0, 0, $7::double precision, "
     "(SELECT id FROM designs WHERE id = $8::bigint) FROM claim RETURNING id), "
     "raised AS (UPDATE listing_shards SET n = n + 1, version = version + 1 WHERE shard = pg_backend_pid() % 64 "
     "AND EXISTS (SELECT 1 FROM ins) AND set_config('lumitrove.announce', 'after commit', true) IS NOT NULL "
     "RETURNING 1) "
     "SELECT (SELECT id FROM ins), (SELECT count(*) FROM raised)"},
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
     "ELSE COALESCE(EXTRACT(EPOCH FROM now() - pg_last_xact_replay_timestamp()), 0) END::float8, "
     "host(inet_server_addr()) || ':' || inet_server_port()"},
    {"standbys",
     // Empty on a standby, and for a role that may not read the walsenders' details.
     "SELECT application_name, sync_state, COALESCE(EXTRACT(EPOCH FROM replay_lag), 0)::float8, "
     "COALESCE(pg_wal_lsn_diff(pg_current_wal_lsn(), replay_lsn), 0)::bigint FROM pg_stat_replication "
     "WHERE NOT pg_is_in_recovery() AND state = 'streaming' ORDER BY application_name"},
    {"listed_numbers", "SELECT id FROM designs WHERE id BETWEEN $1::bigint AND $2::bigint AND hidden = 0 ORDER BY id"},
    {"highest_number", "SELECT coalesce(max(id), 0) FROM designs"},
    {"add_operator", "INSERT INTO operators (name, password_hash) VALUES ($1::text, $2::text) ON CONFLICT DO NOTHING"},
    {"set_operator_password", "UPDATE operators SET password_hash = $2::text WHERE name = $1::text"},
    {"remove_operator", "DELETE FROM operators WHERE name = $1::text"},
    {"end_operator_sessions", "DELETE FROM operator_sessions WHERE operator = $1::text"},
    {"insert_room",
     "INSERT INTO rooms (code, design, seq, clients, created_at, saved_at, last_left) "
     "VALUES ($1::text, $2::text, $3::bigint, $4::text, $5::bigint, $6::bigint, $7::bigint) "
     "ON CONFLICT (code) DO NOTHING"},
    {"find_room", "SELECT design, seq, clients, created_at, saved_at, last_left FROM rooms WHERE code = $1::text"},
    {"save_room",
     "UPDATE rooms SET design = $2::text, seq = $3::bigint, clients = $4::text, saved_at = $5::bigint, "
     "last_left = $6::bigint WHERE code = $1::text"},
    {"remove_ended_rooms",
     "DELETE FROM rooms WHERE last_left <= $1::bigint OR (last_left IS NULL AND saved_at <= $2::bigint)"},
    {"find_operator", "SELECT password_hash, failures, locked FROM operators WHERE name = $1::text"},
    {"operator_refused",
     "UPDATE operators SET failures = failures + 1, locked = locked OR failures + 1 >= $2::bigint "
     "WHERE name = $1::text RETURNING failures"},
    {"operator_admitted", "UPDATE operators SET failures = 0 WHERE name = $1::text"},
    {"operator_unlocked", "UPDATE operators SET failures = 0, locked = false WHERE name = $1::text"},
    {"put_session",
     "INSERT INTO operator_sessions (token_hash, operator, form_token, created_at, last_seen_at) "
     "VALUES ($1::text, $2::text, $3::text, $4::bigint, $5::bigint)"},
    {"find_session",
     "SELECT operator, form_token, created_at, last_seen_at FROM operator_sessions WHERE token_hash = $1::text"},
    {"touch_session", "UPDATE operator_sessions SET last_seen_at = $2::bigint WHERE token_hash = $1::text"},
    {"remove_session", "DELETE FROM operator_sessions WHERE token_hash = $1::text"},
    {"audit",
     "INSERT INTO audit_log (at, operator, action, design_id, account_id, reason) "
     "VALUES ($1::bigint, $2::text, $3::text, $4::bigint, $5::bigint, $6::text)"},
    {"audit_log",
     "SELECT at, operator, action, design_id, account_id, reason FROM audit_log ORDER BY id DESC LIMIT $1::bigint"},
    {"find_moderated",
     "SELECT d.id, d.account_id, d.created_at, d.base_id, d.base_color_type, d.body, d.good_cnt, d.dl_cnt, "
     "d.report_cnt, d.report_cnt - d.report_base, d.hidden <> 0, coalesce(v.uploads_blocked, false), "
     "ARRAY(SELECT r.created_at FROM reports r WHERE r.design_id = d.id ORDER BY r.created_at) "
     "FROM designs d LEFT JOIN devices v ON v.account_id = d.account_id WHERE d.id = $1::bigint"},
    {"report_queue",
     "SELECT d.id, d.report_cnt, d.hidden, d.created_at, d.report_cnt - d.report_base, d.good_cnt, d.dl_cnt, "
     "d.account_id FROM designs d WHERE d.report_cnt > d.report_base OR d.hidden <> 0 "
     "ORDER BY (SELECT min(r.created_at) FROM reports r WHERE r.design_id = d.id) NULLS FIRST, d.id"},
    {"designs_of_device",
     "SELECT d.id, d.report_cnt, d.hidden, d.created_at, d.report_cnt - d.report_base, d.good_cnt, d.dl_cnt, "
     "d.account_id FROM designs d WHERE d.account_id = $1::bigint ORDER BY d.id DESC"},
    {"hide_device", "UPDATE designs SET hidden = 1 WHERE account_id = $1::bigint AND hidden = 0"},
    {"restore_device",
     "UPDATE designs SET hidden = 0, report_base = report_cnt WHERE account_id = $1::bigint AND hidden <> 0"},
    {"block_uploads", "UPDATE devices SET uploads_blocked = $2::boolean WHERE account_id = $1::bigint"},
    {"source_of",
     "SELECT s.id, s.hidden = 0 FROM designs d JOIN designs s ON s.id = d.source_id WHERE d.id = $1::bigint"},
    {"remixes_of",
     "SELECT id FROM designs WHERE source_id = $1::bigint AND hidden = 0 ORDER BY id DESC LIMIT $2::bigint"},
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

// A write transaction that may raise the listing version. Its commit announces a raise to
// the listening servers, right after and on the same connection: a failure to announce is
// swallowed, since the write stands (running it again would store it twice).
class ListingWork {
 public:
  explicit ListingWork(pqxx::connection_base& c) : conn_(c), w_(c) {}
  pqxx::work& tx() { return w_; }
  // Raises the version, and the listed total by `listedDelta`.
  void raise(int64_t listedDelta) {
    w_.exec_prepared0("add_listed", listedDelta);
    raised_ = true;
  }
  // A statement of the transaction raised them itself, as "add_listed" does.
  void raisedByStatement() { raised_ = true; }
  void commitAndAnnounce() {
    w_.commit();
    if (!raised_) return;
    try {
      pqxx::nontransaction(conn_).exec_prepared0("announce");
    } catch (const std::exception&) {
    }
  }

 private:
  pqxx::connection_base& conn_;
  pqxx::work w_;
  bool raised_ = false;
};

int64_t insert(ListingWork& lw, int64_t account, const Design& d, int64_t createdAt, int64_t likes, int64_t downloads) {
  auto r = lw.tx().exec_prepared1("insert_design", account, createdAt, d.baseId, d.baseColorType,
                                  pqxx::binarystring(DesignBlob::encode(d)), likes, downloads,
                                  TrendScore::of(likes, createdAt));
  lw.raise(1);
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
// (column 6 is the caller's), trend, account_id. The key counts likes.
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
  l.owner = row[8].as<int64_t>();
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
  std::chrono::steady_clock::time_point roleCheckedAt{};  // a replica's: when last asked
};

namespace {
// A replica's connection that now reaches a primary (its standby was promoted) is closed, at
// most once every 2 s, so that its next use connects again and, with several hosts and
// target_session_attrs=prefer-standby, reaches a standby if one answers.
void leavePromoted(PostgresStore::Connection& c) {
  const auto now = std::chrono::steady_clock::now();
  if (now - c.roleCheckedAt < std::chrono::seconds(2) || !c.is_open()) return;
  c.roleCheckedAt = now;
  try {
    if (!pqxx::nontransaction(c).exec1("SELECT pg_is_in_recovery()")[0].as<bool>()) c.disconnect();
  } catch (const std::exception&) {
    // A connection that fails here fails its caller's use too, which reconnects.
  }
}
}  // namespace

PostgresStore::~PostgresStore() { stopWalks(); }

namespace {
// The kernel's watch on each link unless the URI sets its own: a connect gives up on a host
// after 2 s (then libpq tries the URI's next host), keepalive probes run on an idle
// connection, and a send left unacknowledged for 5 s ends it. A primary that vanished from
// the network so costs a request seconds, not the kernel's quarter of an hour, and the next
// use reconnects to whichever host is primary now.
std::string watchedUrl(std::string url) {
  static const char* const kWatch[][2] = {{"connect_timeout", "2"},  {"keepalives", "1"},
                                          {"keepalives_idle", "5"},  {"keepalives_interval", "1"},
                                          {"keepalives_count", "3"}, {"tcp_user_timeout", "5000"}};
  for (const auto& [key, value] : kWatch) {
    if (url.find(std::string(key) + "=") != std::string::npos) continue;
    url += std::string(url.find('?') == std::string::npos ? "?" : "&") + key + "=" + value;
  }
  return url;
}
}  // namespace

Result<std::unique_ptr<Store>> PostgresStore::open(const std::string& url, int connections, Role role) {
  return storeCall("opening the PostgreSQL database", [&]() -> std::unique_ptr<Store> {
    std::unique_ptr<PostgresStore> s(new PostgresStore());
    const std::string watched = watchedUrl(url);
    for (int i = 0; i < connections; ++i) {
      auto c = std::make_unique<Connection>(watched);
      // The primary must answer now: a server that cannot reach it does not start.
      if (role == Role::kPrimary && i == 0) migrate(*c);
      else if (role == Role::kPrimary) pqxx::nontransaction(*c).exec("SELECT 1");
      for (auto& [name, sql] : kStatements) c->prepare(name, sql);
      s->pool_.add(std::move(c));
    }
    if (role == Role::kReplica) s->pool_.onLend(leavePromoted);
    return s;
  });
}

Result<Store::Health> PostgresStore::health() {
  return pgCall("checking the database", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared1("health");
    Health h{r[0].as<bool>(), r[1].as<double>(), r[2].is_null() ? std::string() : r[2].as<std::string>(), {}};
    if (!h.replica)
      for (const auto& s : w.exec_prepared("standbys"))
        h.standbys.push_back({s[0].as<std::string>(), s[1].as<std::string>(), s[2].as<double>(), s[3].as<int64_t>()});
    return h;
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

namespace {
// Who liked each of `infoNos`, in the transaction (or statement) of `w`.
template <class Work>
Store::Likers likersIn(Work& w, const std::vector<int64_t>& infoNos, size_t maxEach) {
  Store::Likers l;
  if (infoNos.empty()) {
    l.version = w.exec_prepared1("count_listed")[1].template as<int64_t>();
    return l;
  }
  for (const auto& row : w.exec_prepared("likers", idArray(infoNos), static_cast<int64_t>(maxEach))) {
    l.version = row[0].template as<int64_t>();
    std::vector<int64_t> ids = int64Array(row[1]);
    if (ids.size() > maxEach) l.of.emplace_back();
    else l.of.emplace_back(std::move(ids));
  }
  return l;
}
}  // namespace

Result<Store::Page> PostgresStore::listFrom(Sort sort, int64_t offset, int limit, int64_t viewer,
                                            const std::optional<Resume>& from, size_t likersUpTo) {
  return pgCall("listing designs", [&] {
    auto c = pool_.acquire();
    pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> w(*c);
    Page page;
    auto counted = w.exec_prepared1("count_listed");
    page.total = counted[0].as<int64_t>();
    page.version = counted[1].as<int64_t>();
    if (offset >= page.total) return page;
    ++listWalks_;
    auto read = [&](const Resume& start) {
      page.designs.clear();
      for (const auto& row : w.exec_params(listSql(sort), viewer, static_cast<int64_t>(limit), offset - start.offset,
                                           start.after.count, start.after.trend, start.after.id)) {
        Listed l = listedRow(row);
        l.likedByViewer = row[6].as<bool>();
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
      page.likers = likersIn(w, ids, likersUpTo);
    }
    w.commit();
    return page;
  });
}

Result<Store::Walked> PostgresStore::walkOrder(Sort sort, int64_t stride) {
  return pgCall("walking a listing order", [&] {
    auto c = pool_.acquire();
    pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> w(*c);
    Walked walked;
    walked.version = w.exec_prepared1("count_listed")[1].as<int64_t>();
    for (const auto& row : w.exec_params(walkSql(sort, "$1::bigint"), stride))
      walked.keys.push_back({row[0].as<int64_t>(), row[1].as<double>(), row[2].as<int64_t>()});
    w.commit();
    return walked;
  });
}

Result<Store::Likers> PostgresStore::likers(const std::vector<int64_t>& infoNos, size_t maxEach) {
  return pgCall("reading who liked a page", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    return likersIn(w, infoNos, maxEach);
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

Result<std::vector<int64_t>> PostgresStore::listedNumbers(int64_t first, int64_t last) {
  return pgCall("listing the design numbers", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    std::vector<int64_t> numbers;
    for (const auto& row : w.exec_prepared("listed_numbers", first, last)) numbers.push_back(row[0].as<int64_t>());
    return numbers;
  });
}

Result<int64_t> PostgresStore::highestNumber() {
  return pgCall("reading the highest design number", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    return w.exec_prepared1("highest_number")[0].as<int64_t>();
  });
}

Result<Store::Action> PostgresStore::act(Kind kind, int64_t account, int64_t infoNo, const Rules& rules) {
  static constexpr const char* kRecord[] = {"add_like", "add_report", "add_download"};
  static constexpr const char* kWhat[] = {"counting a like", "counting a report", "counting a download"};
  return pgCall(kWhat[static_cast<int>(kind)], [&] {
    auto c = pool_.acquire();
    ListingWork lw(*c);
    pqxx::work& w = lw.tx();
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
        lw.raise(0);
        break;
      case Kind::kReport:
        w.exec_prepared0("count_report", infoNo, effect->hides ? 1 : 0);
        if (effect->hides) lw.raise(-1);
        break;
      case Kind::kDownload:
        w.exec_prepared0("count_download", infoNo);
        lw.raise(0);
        break;
    }
    lw.commitAndAnnounce();
    return Action::kCounted;
  });
}

Result<Store::Upload> PostgresStore::uploadIfLastAtMost(int64_t account, const Design& d, int64_t now,
                                                        int64_t lastAtMost, int64_t source) {
  return pgCall("storing an upload", [&] {
    auto c = pool_.acquire();
    ListingWork lw(*c);
    pqxx::work& w = lw.tx();
    Upload u;
    u.trend = TrendScore::of(0, now);
    const pqxx::row r = w.exec_prepared1("upload", account, now, lastAtMost, d.baseId, d.baseColorType,
                                         pqxx::binarystring(DesignBlob::encode(d)), u.trend, source);
    if (r[0].is_null()) return u;
    u.infoNo = r[0].as<int64_t>();
    lw.raisedByStatement();
    u.accepted = true;
    lw.commitAndAnnounce();
    return u;
  });
}

Result<int64_t> PostgresStore::insertDesign(int64_t account, const Design& d, int64_t createdAt, int64_t likes,
                                            int64_t downloads) {
  return pgCall("inserting a design", [&] {
    auto c = pool_.acquire();
    ListingWork lw(*c);
    int64_t id = insert(lw, account, d, createdAt, likes, downloads);
    lw.commitAndAnnounce();
    return id;
  });
}

Status PostgresStore::insertDesigns(int64_t account, const std::vector<Seed>& seeds) {
  auto done = pgCall("inserting designs", [&] {
    auto c = pool_.acquire();
    ListingWork lw(*c);
    pqxx::work& w = lw.tx();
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
    lw.raise(static_cast<int64_t>(seeds.size()));
    lw.commitAndAnnounce();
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
    ListingWork lw(*c);
    pqxx::work& w = lw.tx();
    auto listed = w.exec_prepared("was_listed", infoNo);
    if (listed.empty()) return false;
    w.exec_prepared0(hidden ? "hide" : "restore", infoNo);
    if (listed[0][0].as<bool>() == hidden) lw.raise(hidden ? -1 : 1);
    lw.commitAndAnnounce();
    return true;
  });
}

Result<bool> PostgresStore::remove(int64_t infoNo) {
  return pgCall("deleting a design", [&] {
    auto c = pool_.acquire();
    ListingWork lw(*c);
    pqxx::work& w = lw.tx();
    auto listed = w.exec_prepared("was_listed", infoNo);
    if (listed.empty()) return false;
    w.exec_prepared0("delete_likes", infoNo);
    w.exec_prepared0("delete_reports", infoNo);
    w.exec_prepared0("delete_downloads", infoNo);
    w.exec_prepared0("delete_design", infoNo);
    if (listed[0][0].as<bool>()) lw.raise(-1);
    lw.commitAndAnnounce();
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

Result<bool> PostgresStore::putOperator(const std::string& name, const std::string& passwordHash, bool create) {
  return pgCall(create ? "adding an operator" : "setting an operator's password", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    const bool done =
        w.exec_prepared0(create ? "add_operator" : "set_operator_password", name, passwordHash).affected_rows() > 0;
    if (done && !create) w.exec_prepared0("end_operator_sessions", name);
    w.commit();
    return done;
  });
}

Result<bool> PostgresStore::removeOperator(const std::string& name) {
  return pgCall("removing an operator", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    const bool done = w.exec_prepared0("remove_operator", name).affected_rows() > 0;
    w.exec_prepared0("end_operator_sessions", name);
    w.commit();
    return done;
  });
}

Result<std::optional<Store::Operator>> PostgresStore::findOperator(const std::string& name) {
  return pgCall("looking up an operator", [&]() -> std::optional<Operator> {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared("find_operator", name);
    if (r.empty()) return std::nullopt;
    return Operator{name, r[0][0].as<std::string>(), r[0][1].as<int64_t>(), r[0][2].as<bool>()};
  });
}

Result<int64_t> PostgresStore::operatorRefused(const std::string& name, int64_t lockAt) {
  return pgCall("counting a refused sign-in", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    auto r = w.exec_prepared("operator_refused", name, lockAt);
    w.commit();
    return r.empty() ? int64_t{0} : r[0][0].as<int64_t>();
  });
}

namespace {
// One statement on its own, in its own transaction; for the console's small writes.
template <class Pool, class... Args>
Status pgRun(Pool& pool, const char* operation, const char* statement, const Args&... args) {
  return asStatus(pgCall(operation, [&] {
    auto c = pool.acquire();
    pqxx::work w(*c);
    w.exec_prepared0(statement, args...);
    w.commit();
    return true;
  }));
}
}  // namespace

Status PostgresStore::operatorAdmitted(const std::string& name, bool unlock) {
  return pgRun(pool_, "clearing refused sign-ins", unlock ? "operator_unlocked" : "operator_admitted", name);
}

Status PostgresStore::putSession(const std::string& tokenHash, const Session& s) {
  return pgRun(pool_, "starting a session", "put_session", tokenHash, s.operatorName, s.formToken, s.createdAt,
               s.lastSeenAt);
}

Result<std::optional<Store::Session>> PostgresStore::findSession(const std::string& tokenHash) {
  return pgCall("looking up a session", [&]() -> std::optional<Session> {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared("find_session", tokenHash);
    if (r.empty()) return std::nullopt;
    return Session{r[0][0].as<std::string>(), r[0][1].as<std::string>(), r[0][2].as<int64_t>(), r[0][3].as<int64_t>()};
  });
}

Status PostgresStore::touchSession(const std::string& tokenHash, int64_t now) {
  return pgRun(pool_, "keeping a session", "touch_session", tokenHash, now);
}

Status PostgresStore::removeSession(const std::string& tokenHash) {
  return pgRun(pool_, "ending a session", "remove_session", tokenHash);
}

Status PostgresStore::audit(const AuditEntry& e) {
  return pgRun(pool_, "writing the audit log", "audit", e.at, e.operatorName, e.action, e.infoNo, e.account, e.reason);
}

Result<std::vector<Store::AuditEntry>> PostgresStore::auditLog(int limit) {
  return pgCall("reading the audit log", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    std::vector<AuditEntry> out;
    for (const auto& row : w.exec_prepared("audit_log", static_cast<int64_t>(limit)))
      out.push_back({row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<std::string>(), row[3].as<int64_t>(),
                     row[4].as<int64_t>(), row[5].as<std::string>()});
    return out;
  });
}

Result<std::optional<Store::Moderated>> PostgresStore::findModerated(int64_t infoNo) {
  return pgCall("looking up a design for operators", [&]() -> std::optional<Moderated> {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared("find_moderated", infoNo);
    if (r.empty()) return std::nullopt;
    const auto& row = r[0];
    Moderated m;
    m.infoNo = row[0].as<int64_t>();
    m.account = row[1].as<int64_t>();
    m.createdAt = row[2].as<int64_t>();
    m.design.baseId = row[3].as<int32_t>();
    m.design.baseColorType = row[4].as<int32_t>();
    pqxx::binarystring body(row[5]);
    auto st = DesignBlob::decode(body.str(), m.design);
    if (!st) throw std::runtime_error(st.error());
    m.likes = row[6].as<int64_t>();
    m.downloads = row[7].as<int64_t>();
    m.reports = row[8].as<int64_t>();
    m.reportsSinceRestore = row[9].as<int64_t>();
    m.hidden = row[10].as<bool>();
    m.uploadsBlocked = row[11].as<bool>();
    m.reportedAt = int64Array(row[12]);
    return m;
  });
}

namespace {
Store::Reported reportedRow(const pqxx::row& r) {
  return {r[0].as<int64_t>(), r[1].as<int64_t>(), r[2].as<int64_t>() != 0, r[3].as<int64_t>(),
          r[4].as<int64_t>(), r[5].as<int64_t>(), r[6].as<int64_t>(),      r[7].as<int64_t>()};
}
}  // namespace

Result<std::vector<Store::Reported>> PostgresStore::reportQueue() {
  return pgCall("reading the report queue", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    std::vector<Reported> out;
    for (const auto& row : w.exec_prepared("report_queue")) out.push_back(reportedRow(row));
    return out;
  });
}

Result<std::vector<Store::Reported>> PostgresStore::designsOfDevice(int64_t account) {
  return pgCall("listing a device's designs", [&] {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    std::vector<Reported> out;
    for (const auto& row : w.exec_prepared("designs_of_device", account)) out.push_back(reportedRow(row));
    return out;
  });
}

Result<int64_t> PostgresStore::setDeviceHidden(int64_t account, bool hidden) {
  return pgCall(hidden ? "hiding a device's designs" : "restoring a device's designs", [&] {
    auto c = pool_.acquire();
    ListingWork lw(*c);
    pqxx::work& w = lw.tx();
    const int64_t changed = w.exec_prepared0(hidden ? "hide_device" : "restore_device", account).affected_rows();
    if (changed > 0) lw.raise(hidden ? -changed : changed);
    lw.commitAndAnnounce();
    return changed;
  });
}

Result<bool> PostgresStore::setUploadsBlocked(int64_t account, bool blocked) {
  return pgCall(blocked ? "blocking a device's uploads" : "allowing a device's uploads", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    const bool done = w.exec_prepared0("block_uploads", account, blocked).affected_rows() > 0;
    w.commit();
    return done;
  });
}

Result<Store::Lineage> PostgresStore::lineage(int64_t infoNo, int maxRemixes) {
  return pgCall("reading a design's remixes", [&] {
    auto c = pool_.acquire();
    pqxx::read_transaction w(*c);
    Lineage l;
    auto source = w.exec_prepared("source_of", infoNo);
    if (!source.empty()) l = {source[0][0].as<int64_t>(), source[0][1].as<bool>(), {}};
    for (const auto& row : w.exec_prepared("remixes_of", infoNo, static_cast<int64_t>(maxRemixes)))
      l.remixes.push_back(row[0].as<int64_t>());
    return l;
  });
}

Result<bool> PostgresStore::insertRoom(const Room& room) {
  return pgCall("making a room", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    const bool done = w.exec_prepared0("insert_room", room.code, room.design, room.seq, room.clients, room.createdAt,
                                       room.savedAt, room.lastLeft.value_or(room.createdAt))
                          .affected_rows() > 0;
    w.commit();
    return done;
  });
}

Result<std::optional<Store::Room>> PostgresStore::findRoom(const std::string& code) {
  return pgCall("reading a room", [&]() -> std::optional<Room> {
    auto c = pool_.acquire();
    pqxx::nontransaction w(*c);
    auto r = w.exec_prepared("find_room", code);
    if (r.empty()) return std::nullopt;
    Room room{code,
              r[0][0].as<std::string>(),
              r[0][2].as<std::string>(),
              r[0][1].as<int64_t>(),
              r[0][3].as<int64_t>(),
              r[0][4].as<int64_t>(),
              std::nullopt};
    if (!r[0][5].is_null()) room.lastLeft = r[0][5].as<int64_t>();
    return room;
  });
}

Status PostgresStore::saveRoom(const Room& room) {
  auto done = pgCall("saving a room", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    w.exec_prepared0("save_room", room.code, room.design, room.seq, room.clients, room.savedAt, room.lastLeft);
    w.commit();
    return true;
  });
  if (!done) return Error{done.error()};
  return {};
}

Result<int64_t> PostgresStore::removeEndedRooms(int64_t leftBy, int64_t savedBy) {
  return pgCall("removing ended rooms", [&] {
    auto c = pool_.acquire();
    pqxx::work w(*c);
    const int64_t n = w.exec_prepared0("remove_ended_rooms", leftBy, savedBy).affected_rows();
    w.commit();
    return n;
  });
}
