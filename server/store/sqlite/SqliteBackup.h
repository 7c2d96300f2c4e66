#pragma once
// Copies of a SQLite gallery with SQLite's online backup: `backup` while servers use the
// file (a reader's snapshot, so writers go on and the copy is one consistent moment), and
// `restore` only when nobody does. A process that serves or changes the gallery says so by
// holding a shared lock on the file (flock, apart from SQLite's own locks) from before its store
// opens the file until after it closes it; a restore takes that lock exclusively, so neither
// starts while the other runs.
#include <memory>
#include <string>

#include "platform/core/Result.h"

class SqliteBackup {
 public:
  // Held while the store is open; released after the store's connections are closed, never
  // before: closing a descriptor of the file drops SQLite's own locks on it in this process.
  class Lock {
   public:
    explicit Lock(int fd) : fd_(fd) {}
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    int fd_;
  };

  // For "sqlite:PATH", the shared lock on PATH (made if missing); for another database, none.
  // Fails while a restore runs on the file.
  static Result<std::unique_ptr<Lock>> holdInUse(const std::string& db);
  // Copies the gallery at PATH to `file`, whole or not at all (a partial copy is removed), with
  // permissions for its owner alone: the copy holds the devices' ids.
  static Status backup(const std::string& path, const std::string& file);
  // Replaces the gallery at PATH with the copy in `file`, after checking that the copy is a
  // sound gallery; refused while a server holds the file.
  static Status restore(const std::string& file, const std::string& path);
};
