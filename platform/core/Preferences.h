#pragma once
// The key-value preferences store: integers and texts, read with a default. Writes change the
// store in memory; flush() writes it to its file atomically. Shutdown flushes as well, so a
// write without an explicit flush survives a clean exit but not a crash.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "platform/core/DataDir.h"
#include "platform/core/Json.h"

class Preferences {
 public:
  static constexpr const char* kFileName = "prefs.json";

  // Binds the store to a data directory and reads its file; an unreadable or corrupt file
  // leaves an empty store (and says why).
  Status open(const DataDir& dir);

  int64_t getInt(const std::string& key, int64_t def = 0) const;
  std::string getString(const std::string& key, const std::string& def = {}) const;
  void setInt(const std::string& key, int64_t value);
  void setString(const std::string& key, const std::string& value);
  bool hasKey(const std::string& key) const;
  void deleteKey(const std::string& key);
  void clear();

  Status flush();
  Json toJson() const;

 private:
  DataDir dir_;
  bool bound_ = false;
  std::map<std::string, std::variant<int64_t, std::string>> values_;
};
