#pragma once
// One SQLite connection in WAL mode with a busy timeout, a log kept bounded (afterCommit) and a
// cache of prepared statements.
// Like libpqxx, it throws std::runtime_error on failure; SqliteStore turns that into a value at
// its boundary (storeCall). A connection is used by one thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class SqliteConnection {
 public:
  // A cached statement, reset and unbound when it goes out of scope. Parameters count from 1.
  class Statement {
   public:
    explicit Statement(sqlite3_stmt* s) : s_(s) {}
    Statement(Statement&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, int64_t value);
    Statement& bind(int index, double value);
    Statement& bindText(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    bool step();  // true while a row is available
    void run();   // steps to the end, ignoring rows

    int64_t int64(int column) const;
    double real(int column) const;
    std::string_view blob(int column) const;

   private:
    sqlite3_stmt* s_;
  };

  // Opens (creating) the database file and its directory.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;

  // `sql` is a constant of the program: statements are cached by their text.
  Statement prepare(const char* sql);
  // Constant SQL without parameters (schema, transaction control).
  void exec(const char* sql);
  int64_t changes() const;
  // Rows this connection has inserted, updated or deleted since it opened (committed or not).
  int64_t totalChanges() const;
  // PRAGMA data_version: moves when another connection commits to the file.
  int64_t dataVersion();

  // What this connection last knew of the listing version, for SqliteStore::listingVersion.
  struct Seen {
    int64_t dataVersion = -1, totalChanges = -1, version = 0;
  };
  Seen seen;

 private:
  static int afterCommit(void*, sqlite3* db, const char* schema, int pages);

  sqlite3* db_ = nullptr;
  std::map<std::string_view, sqlite3_stmt*> cache_;
};
