/*
 * Keeps encoded listing pages, and known places in each sort order from which a deep listing can
 * resume. One shared mutex guards both: lookups share it, changes take it alone. Versions keep
 * older data from replacing newer. Pages are handed out as shared pointers, so a reader's page
 * outlives its eviction.
 */
#include "server/ListingCache.h"

#include <algorithm>
#include <cassert>
#include <mutex>

ListingCache::ListingCache(size_t maxPages, size_t maxPlacesPerSort)
    : maxPages_(maxPages), maxPlaces_(maxPlacesPerSort) {}

std::optional<std::vector<bool>> ListingCache::Entry::likedBy(int64_t account) const {
  if (!likers) return std::nullopt;
  std::vector<bool> liked;
  liked.reserve(likers->size());
  // The binary search needs each design's liker ids in ascending order.
  for (const auto& ids : *likers) liked.push_back(std::binary_search(ids.begin(), ids.end(), account));
  return liked;
}

uint64_t ListingCache::packed(const Key& k) {
  assert(k.page > 0 && k.page < (int64_t{1} << 40) && k.perPage > 0 && k.perPage < 256 &&
         "ListingCache: page or page size out of range; check them before asking the cache");
  // Each part has its own bits, so keys cannot collide: page 2, 20 per page, sort 1 gives 131072 +
  // 5120 + 1 = 136193.
  return (static_cast<uint64_t>(k.page) << 16) | (static_cast<uint64_t>(k.perPage) << 8) |
         static_cast<uint64_t>(k.sort);
}

std::shared_ptr<const ListingCache::Entry> ListingCache::find(const Key& key) const {
  std::shared_lock lock(mutex_);
  auto it = pages_.find(packed(key));
  return it == pages_.end() ? nullptr : it->second;
}

std::shared_ptr<const ListingCache::Entry> ListingCache::put(const Key& key, std::shared_ptr<const Entry> entry) {
  std::unique_lock lock(mutex_);
  auto& slot = pages_[packed(key)];
  if (slot && slot->version > entry->version) return slot;
  slot = std::move(entry);
  if (pages_.size() > maxPages_) {
    // Over the limit, all pages but the new one are dropped. The copy is needed because clear()
    // destroys what slot refers to.
    auto kept = slot;
    pages_.clear();
    pages_[packed(key)] = kept;
    return kept;
  }
  return slot;
}

std::optional<Store::Resume> ListingCache::resumeFor(Store::Sort sort, int64_t offset, int64_t version) const {
  std::shared_lock lock(mutex_);
  const Places& p = places_[static_cast<int>(sort) - 1];
  if (p.version != version) return std::nullopt;
  // Finds the nearest place at or before the offset: with places at 100 and 200, offset 250
  // resumes at 200, and 99 finds none.
  auto it = p.at.upper_bound(offset);
  if (it == p.at.begin()) return std::nullopt;
  --it;
  return Store::Resume{it->second, it->first, version};
}

void ListingCache::notePlace(Store::Sort sort, int64_t offset, const Store::SortKey& key, int64_t version) {
  std::unique_lock lock(mutex_);
  Places& p = places_[static_cast<int>(sort) - 1];
  if (version < p.version) return;
  if (version > p.version || p.at.size() >= maxPlaces_) {
    p.at.clear();
    p.version = version;
  }
  p.at[offset] = key;
}

void ListingCache::clear() {
  std::unique_lock lock(mutex_);
  pages_.clear();
  for (Places& p : places_) {
    p.at.clear();
    // With the old version left in place, notePlace would go on refusing places of a lower
    // version.
    p.version = -1;
  }
}
