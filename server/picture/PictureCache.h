#pragma once
// Drawn pictures kept in memory, bounded by their bytes, least recently used dropped first. An
// entry is found by its key (design and size) and is only good for the tag it was drawn at (the
// ETag of what it shows): a lookup with another tag misses and drops it. Thread-safe.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class PictureCache {
 public:
  explicit PictureCache(size_t maxBytes) : maxBytes_(maxBytes) {}

  std::shared_ptr<const std::string> find(const std::string& key, const std::string& tag);
  // Keeps `bytes` for `key` at `tag`, replacing what was there; a picture larger than the
  // whole cache is not kept.
  void put(const std::string& key, const std::string& tag, std::shared_ptr<const std::string> bytes);
  void drop(const std::string& key);
  // Whether anything is kept for `key`, at whatever tag. Changes nothing.
  bool holds(const std::string& key) const;

  size_t bytes() const;
  size_t entries() const;

 private:
  struct Entry {
    std::string key, tag;
    std::shared_ptr<const std::string> bytes;
  };
  void dropLocked(std::unordered_map<std::string, std::list<Entry>::iterator>::iterator it);

  const size_t maxBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
  size_t bytes_ = 0;
};
