/*
 * Holds a recency list, order_, and an index, byKey_, whose values are iterators into that list.
 * Both change together, along with the running total bytes_, while mutex_ is held. Removal goes
 * through dropLocked, which expects the caller to hold the lock already.
 */
#include "server/picture/PictureCache.h"

std::shared_ptr<const std::string> PictureCache::find(const std::string& key, const std::string& tag) {
  std::lock_guard lock(mutex_);
  auto it = byKey_.find(key);
  if (it == byKey_.end()) return nullptr;
  if (it->second->tag != tag) {
    dropLocked(it);
    return nullptr;
  }
  // Splicing moves the node without copying it, so the iterator stored in byKey_ stays valid.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->bytes;
}

void PictureCache::put(const std::string& key, const std::string& tag, std::shared_ptr<const std::string> bytes) {
  std::lock_guard lock(mutex_);
  // The old entry goes first, so null or oversized bytes still leave the key empty.
  if (auto it = byKey_.find(key); it != byKey_.end()) dropLocked(it);
  const size_t size = bytes ? bytes->size() + key.size() + tag.size() : 0;
  if (!bytes || size > maxBytes_) return;
  while (bytes_ + size > maxBytes_ && !order_.empty()) dropLocked(byKey_.find(order_.back().key));
  order_.push_front({key, tag, std::move(bytes)});
  byKey_[key] = order_.begin();
  bytes_ += size;
}

void PictureCache::drop(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto it = byKey_.find(key); it != byKey_.end()) dropLocked(it);
}

void PictureCache::dropLocked(std::unordered_map<std::string, std::list<Entry>::iterator>::iterator it) {
  // This reference dies with the list node, so the sizes are subtracted before the erase.
  const Entry& e = *it->second;
  bytes_ -= e.bytes->size() + e.key.size() + e.tag.size();
  order_.erase(it->second);
  byKey_.erase(it);
}

bool PictureCache::holds(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return byKey_.count(key) > 0;
}

size_t PictureCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

size_t PictureCache::entries() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}
