/*
 * Keeps integers and texts in a map that is loaded from one JSON file and written back whole.
 * open() has to come before flush(), whereas the getters and setters work in memory either way.
 * open() passes over values of other JSON types, so the next flush() leaves them out of the file.
 */
#include "platform/core/Preferences.h"

Status Preferences::open(const DataDir& dir) {
  dir_ = dir;
  // Set before the file is read, so a store whose file was corrupt can still be flushed, which
  // replaces that file.
  bound_ = true;
  values_.clear();
  // A missing file is a success with an empty store.
  if (!dir_.exists(kFileName)) return Status::success();
  auto text = dir_.readText(kFileName);
  if (!text) return Error{text.error()};
  Json j = Json::parse(text.value(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Error{"the preferences file is corrupt; starting with defaults"};
  for (auto& [k, v] : j.items()) {
    if (v.is_number_integer()) values_[k] = v.get<int64_t>();
    else if (v.is_string()) values_[k] = v.get<std::string>();
  }
  return Status::success();
}

int64_t Preferences::getInt(const std::string& key, int64_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  // A value of the other type reads as the default: after setString("n", "5"), getInt("n", 7)
  // returns 7.
  if (auto* v = std::get_if<int64_t>(&it->second)) return *v;
  return def;
}

std::string Preferences::getString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

void Preferences::setInt(const std::string& key, int64_t value) { values_[key] = value; }
void Preferences::setString(const std::string& key, const std::string& value) { values_[key] = value; }
bool Preferences::hasKey(const std::string& key) const { return values_.count(key) > 0; }
void Preferences::deleteKey(const std::string& key) { values_.erase(key); }
void Preferences::clear() { values_.clear(); }

Json Preferences::toJson() const {
  Json j = Json::object();
  // The map is sorted, so the members are written in key order, not in the order they were set.
  for (auto& [k, v] : values_) std::visit([&j, &key = k](auto& x) { j[key] = x; }, v);
  return j;
}

Status Preferences::flush() {
  if (!bound_) return Error{"the preferences store is not bound to a data directory"};
  return dir_.writeText(kFileName, toJson().dump());
}
