/*
 * Wraps one SQLite handle so that failures are thrown and prepared statements are reused. The
 * constructor opens the file, sets its modes and installs the commit hook; `prepare` then lends a
 * cached sqlite3_stmt through a Statement, whose destructor resets it for the next use while the
 * cache keeps ownership. Statements must be gone before the connection is, and one text can be
 * lent to only one live Statement at a time.
 */
#include "server/store/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}
}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
  }
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // Copied before the close, since the text belongs to the handle. The close is needed here
    // because a constructor that throws gets no destructor call.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the SQLite database " + path + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode = WAL");
  exec("PRAGMA synchronous = NORMAL");
  sqlite3_wal_hook(db_, &SqliteConnection::afterCommit, nullptr);
}

// In place of SQLite's own automatic checkpoint (a passive one past 1000 pages): that one
// copies back only what no reader still needs, and under reads that never pause the log
// restarts at the beginning so rarely that it grows by hundreds of megabytes. Past
// kTruncatePages this commit waits (within the busy timeout) for the reads older than it to
// end, which takes as long as one read, copies everything back and empties the file.
int SqliteConnection::afterCommit(void*, sqlite3* db, const char* schema, int pages) {
  constexpr int kPassivePages = 1000, kTruncatePages = 4000;
  // The result is dropped: a checkpoint that could not finish is tried again after a later commit,
  // and the commit itself stands either way.
  if (pages >= kTruncatePages) sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  else if (pages >= kPassivePages) sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

SqliteConnection::~SqliteConnection() {
  // SQLite refuses to close a handle that still has unfinalized statements.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

SqliteConnection::Statement SqliteConnection::prepare(const char* sql) {
  // The key is a view of the caller's characters, not a copy, so the text has to outlive the
  // connection. Equal texts share one statement wherever they are stored.
  auto it = cache_.find(sql);
  if (it != cache_.end()) return Statement(it->second);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    fail(db_, "cannot prepare a statement");
  cache_.emplace(sql, stmt);
  return Statement(stmt);
}

void SqliteConnection::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw std::runtime_error("SQLite: " + msg);
  }
}

int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_); }

int64_t SqliteConnection::totalChanges() const { return sqlite3_total_changes64(db_); }

int64_t SqliteConnection::dataVersion() {
  auto q = prepare("PRAGMA data_version");
  if (!q.step()) fail(db_, "PRAGMA data_version gave no row");
  return q.int64(0);
}

SqliteConnection::Statement::~Statement() {
  // Null after a move; the Statement moved to does the reset.
  if (!s_) return;
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

SqliteConnection::Statement& SqliteConnection::Statement::bind(int i, int64_t v) {
  if (sqlite3_bind_int64(s_, i, v) != SQLITE_OK) fail(sqlite3_db_handle(s_), "cannot bind");
  return *this;
}
SqliteConnection::Statement& SqliteConnection::Statement::bind(int i, double v) {
  if (sqlite3_bind_double(s_, i, v) != SQLITE_OK) fail(sqlite3_db_handle(s_), "cannot bind");
  return *this;
}
SqliteConnection::Statement& SqliteConnection::Statement::bindText(int i, std::string_view t) {
  // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's may go before the step.
  if (sqlite3_bind_text64(s_, i, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    fail(sqlite3_db_handle(s_), "cannot bind");
  return *this;
}
SqliteConnection::Statement& SqliteConnection::Statement::bindBlob(int i, std::string_view b) {
  if (sqlite3_bind_blob64(s_, i, b.data(), b.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(sqlite3_db_handle(s_), "cannot bind");
  return *this;
}

bool SqliteConnection::Statement::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(sqlite3_db_handle(s_), "SQLite");
}

void SqliteConnection::Statement::run() {
  while (step()) {
  }
}

int64_t SqliteConnection::Statement::int64(int c) const { return sqlite3_column_int64(s_, c); }
double SqliteConnection::Statement::real(int c) const { return sqlite3_column_double(s_, c); }
std::string_view SqliteConnection::Statement::blob(int c) const {
  // The view is good until the next step or reset. SQL NULL gives a null pointer and length 0, an
  // empty view.
  const void* p = sqlite3_column_blob(s_, c);
  return {static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, c))};
}
