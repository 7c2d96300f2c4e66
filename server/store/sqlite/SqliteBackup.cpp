/*
 * Copies a SQLite database page by page between two handles, in either direction, and keeps a
 * restore apart from processes using the file. The means is a flock on the database file itself:
 * `holdInUse` takes it shared, `restore` exclusively, and `backup` takes none. Handles and locks
 * are released by destructors, so the order of declaration matters: what is declared last is
 * closed first.
 */
#include "server/store/sqlite/SqliteBackup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {
// An open SQLite handle, closed when it goes.
struct Database {
  // Stays null only if SQLite had no memory for a handle; a failed open otherwise leaves one that
  // carries the message and still has to be closed.
  sqlite3* db = nullptr;
  ~Database() { sqlite3_close(db); }
  std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

Status open(Database& d, const std::string& path, int flags, const std::string& what) {
  if (sqlite3_open_v2(path.c_str(), &d.db, flags, nullptr) != SQLITE_OK)
    return Error{"cannot open " + what + " " + path + ": " + d.error()};
  sqlite3_busy_timeout(d.db, 5000);
  return Status::success();
}

// Every page of `from` into `to`, in one step: the source is read as one snapshot.
Status copy(Database& from, Database& to, const std::string& what) {
  sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
  if (!b) return Error{what + ": " + to.error()};
  int rc = sqlite3_backup_step(b, -1);
  // Another connection's lock may stop a step; up to 100 more tries, 50 ms apart, add about 5 s of
  // sleeping. Any other code ends the loop at once.
  for (int tries = 0; (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 100; ++tries) {
    sqlite3_sleep(50);
    rc = sqlite3_backup_step(b, -1);
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) return Error{what + ": " + sqlite3_errstr(rc)};
  return Status::success();
}

// The one-row answer of `sql`, or "" when it has none.
std::string answer(Database& d, const char* sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(d.db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
      sqlite3_column_text(s, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

// "sqlite:/srv/a.db" gives "/srv/a.db"; without the seven-character prefix the result is empty,
// which holdInUse takes as no SQLite file to lock.
std::string sqlitePath(const std::string& db) { return db.rfind("sqlite:", 0) == 0 ? db.substr(7) : std::string(); }
}  // namespace

SqliteBackup::Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<SqliteBackup::Lock>> SqliteBackup::holdInUse(const std::string& db) {
  const std::string path = sqlitePath(db);
  if (path.empty()) return std::unique_ptr<Lock>();
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Error{"cannot open the SQLite database " + path + ": " + std::strerror(errno)};
  // Owns the descriptor before the flock is tried, so a refusal closes it on return.
  auto lock = std::make_unique<Lock>(fd);
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return Error{"a restore is running on " + path + "; start again after it"};
  return lock;
}

Status SqliteBackup::backup(const std::string& path, const std::string& file) {
  if (!std::filesystem::is_regular_file(path)) return Error{"no SQLite gallery at " + path};
  const std::string partial = file + ".partial";
  // A file left by an interrupted backup would make the O_EXCL below fail.
  std::filesystem::remove(partial);
  // Made here, so that SQLite opens a file only its owner may read.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot write " + partial + ": " + std::strerror(errno)};
  ::close(fd);
  // A lambda, so that both handles are closed before the file is renamed or removed.
  Status copied = [&]() -> Status {
    Database from, to;
    // Read-write as any reader of a WAL file is (it may need to make the -shm), writing nothing.
    if (Status st = open(from, path, SQLITE_OPEN_READWRITE, "the gallery"); !st) return st;
    if (Status st = open(to, partial, SQLITE_OPEN_READWRITE, "the backup"); !st) return st;
    if (Status st = copy(from, to, "backup of " + path); !st) return st;
    // One self-contained file, with no -wal beside it to be left behind by a copy.
    if (answer(to, "PRAGMA journal_mode = DELETE") != "delete") return Error{"backup of " + path + ": " + to.error()};
    return Status::success();
  }();
  std::error_code ec;
  if (copied) std::filesystem::rename(partial, file, ec);
  if (!copied || ec) {
    std::filesystem::remove(partial, ec);
    return copied ? Error{"cannot rename " + partial + " to " + file} : copied;
  }
  return Status::success();
}

Status SqliteBackup::restore(const std::string& file, const std::string& path) {
  Database from;
  if (!std::filesystem::is_regular_file(file)) return Error{"no backup at " + file};
  if (Status st = open(from, file, SQLITE_OPEN_READONLY, "the backup"); !st) return st;
  // A sound database answers with the single row "ok"; otherwise the first row names a problem, or
  // there is no answer at all.
  if (answer(from, "PRAGMA integrity_check") != "ok") return Error{file + " is damaged: PRAGMA integrity_check fails"};
  if (answer(from, "SELECT count(*) FROM sqlite_master WHERE name IN ('designs', 'devices', 'schema_version')") != "3")
    return Error{file + " is not a gallery backup"};
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Error{"cannot open the SQLite database " + path + ": " + std::strerror(errno)};
  // Declared before `to`, so it is closed after it: the exclusive flock lasts until SQLite has
  // finished with the file.
  Lock lock(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return Error{"a server is running on " + path + " (or another command is): stop it before restoring"};
  Database to;
  if (Status st = open(to, path, SQLITE_OPEN_READWRITE, "the gallery"); !st) return st;
  return copy(from, to, "restore of " + path);
}
