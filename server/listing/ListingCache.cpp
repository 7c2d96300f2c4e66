#include "server/listing/ListingCache.h"

#include <algorithm>
#include <cassert>
#include <mutex>

ListingCache::ListingCache(size_t maxPages, size_t maxPlacesPerSort)
    : maxPages_(maxPages), maxPlaces_(maxPlacesPerSort), writers_(std::make_unique<Writes[]>(kWriterSlots)) {}

ListingCache::Entry::Entry(int64_t v, std::string b) : version(v), bytes(std::move(b)), crc(Gzip::crc32(bytes)) {}

std::optional<std::vector<bool>> ListingCache::Entry::likedBy(int64_t account) const {
  if (!likers) return std::nullopt;
  std::vector<bool> liked;
  liked.reserve(likers->size());
  for (const auto& ids : *likers) liked.push_back(std::binary_search(ids.begin(), ids.end(), account));
  return withOwn(account, std::move(liked));
}

std::vector<bool> ListingCache::Entry::withOwn(int64_t account, std::vector<bool> liked) const {
  for (size_t i = 0; i < liked.size() && i < owners.size(); ++i)
    if (owners[i] == account) liked[i] = true;
  return liked;
}

const Gzip::Segment* ListingCache::Entry::gzip() const {
  std::call_once(gzipOnce_, [this] {
    if (auto gz = Gzip::segment(bytes)) gzip_ = std::move(gz.value());
  });
  return gzip_ ? &*gzip_ : nullptr;
}

bool ListingCache::Entry::claimRefresh(int64_t now, int64_t forMicros) const {
  int64_t at = refreshAt_.load();
  return now - at >= forMicros && refreshAt_.compare_exchange_strong(at, now);
}

bool ListingCache::Entry::refreshing(int64_t now, int64_t forMicros) const {
  return now - refreshAt_.load() < forMicros;
}

// Listing pages by page, page size, form and sort; design pages (a map of their own) by number.
uint64_t ListingCache::packed(const Key& k) {
  assert(k.page > 0 && k.page < (int64_t{1} << 40) && k.perPage > 0 && k.perPage < 256 &&
         "ListingCache: page or page size out of range; check them before asking the cache");
  return (static_cast<uint64_t>(k.page) << 16) | (static_cast<uint64_t>(k.perPage) << 8) |
         (static_cast<uint64_t>(k.form) << 4) | static_cast<uint64_t>(k.sort);
}
uint64_t ListingCache::packedDesign(int64_t infoNo) {
  assert(infoNo > 0 && "ListingCache: design numbers start at 1; check the number before asking the cache");
  return static_cast<uint64_t>(infoNo);
}

std::shared_ptr<const ListingCache::Entry> ListingCache::find(const Key& key) const {
  return find(pages_, packed(key));
}
std::shared_ptr<const ListingCache::Entry> ListingCache::put(const Key& key, std::shared_ptr<const Entry> entry) {
  return put(pages_, packed(key), std::move(entry));
}
std::shared_ptr<const ListingCache::Entry> ListingCache::findDesign(int64_t infoNo) const {
  return find(designs_, packedDesign(infoNo));
}
std::shared_ptr<const ListingCache::Entry> ListingCache::putDesign(int64_t infoNo, std::shared_ptr<const Entry> entry) {
  return put(designs_, packedDesign(infoNo), std::move(entry));
}

std::shared_ptr<const ListingCache::Entry> ListingCache::find(const Pages& pages, uint64_t key) const {
  std::shared_lock lock(mutex_);
  auto it = pages.find(key);
  return it == pages.end() ? nullptr : it->second;
}

std::shared_ptr<const ListingCache::Entry> ListingCache::put(Pages& pages, uint64_t key,
                                                             std::shared_ptr<const Entry> entry) {
  std::unique_lock lock(mutex_);
  auto& slot = pages[key];
  if (slot && slot->version > entry->version) return slot;
  slot = std::move(entry);
  if (pages.size() > maxPages_) {
    auto kept = slot;
    pages.clear();
    pages[key] = kept;
    return kept;
  }
  return slot;
}

std::optional<Store::Resume> ListingCache::resumeFor(Store::Sort sort, int64_t offset, int64_t version) const {
  std::shared_lock lock(mutex_);
  const Places& p = places_[static_cast<int>(sort) - 1];
  if (p.version != version) return std::nullopt;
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

namespace {
size_t slotOf(int64_t account, size_t slots) {
  return static_cast<size_t>((static_cast<uint64_t>(account) * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
}
void raiseTo(std::atomic<int64_t>& slot, int64_t micros) {
  int64_t cur = slot.load(std::memory_order_relaxed);
  while (cur < micros && !slot.compare_exchange_weak(cur, micros)) {
  }
}
}  // namespace

void ListingCache::moved(Store::Sort sort, int64_t micros) { raiseTo(lastMove_[static_cast<int>(sort) - 1], micros); }

bool ListingCache::firstPageMovedSince(Store::Sort sort, int64_t micros) const {
  return lastMove_[static_cast<int>(sort) - 1].load() >= micros;
}

namespace {
// 1 to 65535 for a design; 0 stands for every design.
uint64_t designTag(int64_t infoNo) {
  return 1 + ((static_cast<uint64_t>(infoNo) * 0x9E3779B97F4A7C15ull) >> 32) % 0xFFFF;
}
}  // namespace

void ListingCache::wrote(int64_t account, int64_t micros, std::optional<int64_t> infoNo) {
  Writes& w = writers_[slotOf(account, kWriterSlots)];
  const uint64_t packed = (static_cast<uint64_t>(micros) << 16) | (infoNo ? designTag(*infoNo) : 0);
  w.at[w.next.fetch_add(1) % kWritesKept].store(packed);
}

bool ListingCache::wroteSince(int64_t account, int64_t micros, const std::vector<int64_t>& shown) const {
  const Writes& w = writers_[slotOf(account, kWriterSlots)];
  bool allSince = true;
  for (const auto& slot : w.at) {
    const uint64_t packed = slot.load();
    if (static_cast<int64_t>(packed >> 16) < micros) {
      allSince = false;
      continue;
    }
    const uint64_t tag = packed & 0xFFFF;
    if (tag == 0) return true;
    for (int64_t infoNo : shown)
      if (designTag(infoNo) == tag) return true;
  }
  // Every kept write is that recent: an older one since `micros` may have been overwritten.
  return allSince;
}

void ListingCache::clear() {
  std::unique_lock lock(mutex_);
  pages_.clear();
  for (Places& p : places_) {
    p.at.clear();
    p.version = -1;
  }
}
