/*
 * Keeps encoded pages in maps behind one shared mutex, as shared pointers to const entries: a
 * change swaps the pointer, so a caller holding the old page can go on using it. A page fresh from
 * the database comes in through put or putRead, while a local write reaches the kept app pages
 * through update. Slow work, such as building a changed page, runs outside the lock and is stored
 * only if the kept pointer is still the one it started from. Apart from the pages, small atomic
 * slots and a list of uploads record who wrote when, which wroteSince compares with the time a
 * page's read began.
 */
#include "server/listing/ListingCache.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <tuple>

ListingCache::ListingCache(size_t maxPages, size_t maxPlacesPerSort)
    : maxPages_(maxPages), maxPlaces_(maxPlacesPerSort), writers_(std::make_unique<Writes[]>(kWriterSlots)) {}

// The checksum is taken from the member, since `b` has been moved from; this relies on `bytes`
// being declared before `crc`.
ListingCache::Entry::Entry(int64_t v, std::string b) : version(v), bytes(std::move(b)), crc(Gzip::crc32(bytes)) {}

std::optional<std::vector<bool>> ListingCache::Entry::likedBy(int64_t account) const {
  if (!likers) return std::nullopt;
  std::vector<bool> liked;
  liked.reserve(likers->size());
  // The binary search needs each design's ids in ascending order; unsorted ids would silently lose
  // likes.
  for (const auto& ids : *likers) liked.push_back(std::binary_search(ids.begin(), ids.end(), account));
  return withOwn(account, std::move(liked));
}

std::vector<bool> ListingCache::Entry::withOwn(int64_t account, std::vector<bool> liked) const {
  for (size_t i = 0; i < liked.size() && i < owners.size(); ++i)
    if (owners[i] == account) liked[i] = true;
  return liked;
}

const Gzip::Segment* ListingCache::Entry::gzip() const {
  // Callers arriving together wait for the first one's result. A failed compression also counts as
  // done, so it is not tried again for this entry.
  std::call_once(gzipOnce_, [this] {
    if (auto gz = Gzip::segment(bytes)) gzip_ = std::move(gz.value());
  });
  return gzip_ ? &*gzip_ : nullptr;
}

bool ListingCache::Entry::claimRefresh(int64_t now, int64_t forMicros) const {
  int64_t at = refreshAt_.load();
  // Threads that loaded the same old time race on the exchange and one wins. With forMicros
  // 1,000,000, a claim at 5,000,000 blocks others until 6,000,000.
  return now - at >= forMicros && refreshAt_.compare_exchange_strong(at, now);
}

// Listing pages by page, page size, form and sort; design pages (a map of their own) by number.
uint64_t ListingCache::packed(const Key& k) {
  assert(k.page > 0 && k.page < (int64_t{1} << 40) && k.perPage > 0 && k.perPage < 256 &&
         "ListingCache: page or page size out of range; check them before asking the cache");
  // The fields must not overlap, so form and sort have to stay below 16. Page 3, 6 per page, form
  // 1 and sort 2 give 0x30612.
  return (static_cast<uint64_t>(k.page) << 16) | (static_cast<uint64_t>(k.perPage) << 8) |
         (static_cast<uint64_t>(k.form) << 4) | static_cast<uint64_t>(k.sort);
}
ListingCache::Key ListingCache::unpacked(uint64_t packed) {
  return {static_cast<Store::Sort>(packed & 0xF), static_cast<int64_t>(packed >> 16),
          static_cast<int>((packed >> 8) & 0xFF), static_cast<Form>((packed >> 4) & 0xF)};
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
  return putLocked(pages, key, std::move(entry));
}

// An entry of equal version replaces the kept one; only a strictly newer one is left in place.
// When the new key takes the map past maxPages_, everything else is dropped.
std::shared_ptr<const ListingCache::Entry> ListingCache::putLocked(Pages& pages, uint64_t key,
                                                                   std::shared_ptr<const Entry> entry) {
  auto& slot = pages[key];
  if (slot && slot->version > entry->version) return slot;
  slot = std::move(entry);
  if (pages.size() > maxPages_) {
    // clear() destroys what `slot` refers to, so the pointer is copied out first.
    auto kept = slot;
    pages.clear();
    pages[key] = kept;
    return kept;
  }
  return slot;
}

std::shared_ptr<const ListingCache::Entry> ListingCache::putRead(
    const Key& key, std::shared_ptr<const Entry> entry,
    const std::function<std::shared_ptr<const Entry>(const Entry& kept)>& carry) {
  const uint64_t k = packed(key);
  for (int tries = 0; tries < 100; ++tries) {  // each time another page was kept meanwhile
    // Holding `kept` also keeps its address from being reused, so an equal pointer under the lock
    // below means the very same page.
    auto kept = find(pages_, k);
    std::shared_ptr<const Entry> keep = entry;
    // A read begun at 500 may have missed a write put into the page at 700, so that write is
    // carried over; a tie counts as missed.
    if (kept && kept->changedAt >= entry->readAtMicros)
      if (auto carried = carry(*kept)) keep = std::move(carried);
    std::unique_lock lock(mutex_);
    auto it = pages_.find(k);
    // A page kept since the look has its writes carried on the next turn.
    if ((it == pages_.end() ? nullptr : it->second) != kept) continue;
    return putLocked(pages_, k, std::move(keep));
  }
  return put(pages_, k, std::move(entry));
}

// Works in two phases: the pages are picked under a shared lock, then each is rebuilt with no lock
// held and swapped in under the exclusive one. Web pages are passed over.
void ListingCache::update(const std::function<bool(const Key&, const Entry&)>& which, const Change& change) {
  std::vector<std::tuple<uint64_t, Key, std::shared_ptr<const Entry>>> picked;
  {
    std::shared_lock lock(mutex_);
    for (const auto& [packedKey, entry] : pages_) {
      const Key key = unpacked(packedKey);
      if (key.form == Form::kAppJson && which(key, *entry)) picked.emplace_back(packedKey, key, entry);
    }
  }
  for (auto& [packedKey, key, entry] : picked)
    for (int tries = 0; tries < 100; ++tries) {  // each time another page was kept meanwhile
      auto changed = change(key, *entry);
      if (!changed) break;
      std::unique_lock lock(mutex_);
      auto it = pages_.find(packedKey);
      // The page was dropped meanwhile, and a changed copy is not put back.
      if (it == pages_.end()) break;
      if (it->second == entry) {
        it->second = std::move(changed);
        break;
      }
      // Another entry took the place, so the change is made again from that one, without asking
      // `which` a second time.
      entry = it->second;
    }
}

std::optional<Store::Resume> ListingCache::resumeFor(Store::Sort sort, int64_t offset, int64_t version) const {
  std::shared_lock lock(mutex_);
  const Places& p = places_[static_cast<int>(sort) - 1];
  if (p.version != version) return std::nullopt;
  // upper_bound finds the first place past `offset`, and one step back is the nearest at or before
  // it. With places at 600 and 1200, offset 900 gives 600, offset 600 gives 600 itself, and offset
  // 300 gives nothing.
  auto it = p.at.upper_bound(offset);
  if (it == p.at.begin()) return std::nullopt;
  --it;
  return Store::Resume{it->second, it->first, version};
}

void ListingCache::notePlace(Store::Sort sort, int64_t offset, const Store::SortKey& key, int64_t version) {
  std::unique_lock lock(mutex_);
  Places& p = places_[static_cast<int>(sort) - 1];
  if (version < p.version) return;
  // Places of different versions are never mixed, as the same offset may then mean another design.
  // A full map starts over in the same way.
  if (version > p.version || p.at.size() >= maxPlaces_) {
    p.at.clear();
    p.version = version;
  }
  p.at[offset] = key;
}

namespace {
size_t slotOf(int64_t account, size_t slots) {
  // The mask works only while `slots` is a power of two. The shift leaves 24 bits, more than the
  // 14 that kWriterSlots needs.
  return static_cast<size_t>((static_cast<uint64_t>(account) * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
}
void raiseTo(std::atomic<int64_t>& slot, int64_t micros) {
  int64_t cur = slot.load(std::memory_order_relaxed);
  // A failed exchange reloads `cur`, so the loop ends once the slot holds `micros` or something
  // later; reports arriving out of order never lower it.
  while (cur < micros && !slot.compare_exchange_weak(cur, micros)) {
  }
}
}  // namespace

void ListingCache::moved(Store::Sort sort, int64_t micros) { raiseTo(lastMove_[static_cast<int>(sort) - 1], micros); }

bool ListingCache::firstPageMovedSince(Store::Sort sort, int64_t micros) const {
  return lastMove_[static_cast<int>(sort) - 1].load() >= micros;
}

namespace {
// 1 to 0x7FFF for a design; 0 stands for every design.
uint64_t designTag(int64_t infoNo) {
  // The result stays within 15 bits and is never 0, so a like's tag (0x8000 plus these bits)
  // cannot equal kUploadTag, which is 0x8000 alone.
  return 1 + ((static_cast<uint64_t>(infoNo) * 0x9E3779B97F4A7C15ull) >> 32) % 0x7FFF;
}
}  // namespace

void ListingCache::uploaded(int64_t account, int64_t micros, int64_t infoNo, double trend) {
  {
    std::unique_lock lock(uploadsMutex_);
    // The sweep covers all accounts but runs only from here, and at most once per
    // kUploadsKeptMicros, so an upload may stay listed for longer than that.
    if (micros - uploadsSweptAt_ > kUploadsKeptMicros) {
      for (auto it = uploads_.begin(); it != uploads_.end();) {
        auto& kept = it->second;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const Upload& u) { return micros - u.micros > kUploadsKeptMicros; }),
                   kept.end());
        it = kept.empty() ? uploads_.erase(it) : std::next(it);
      }
      uploadsSweptAt_ = micros;
    }
    uploads_[account].push_back({micros, infoNo, trend});
  }
  Writes& w = writers_[slotOf(account, kWriterSlots)];
  // Stored after the upload is listed, so a reader that sees this tag finds the upload in
  // uploads_. The counter's wrap at 2^32 is harmless, being a multiple of the 16 kept writes.
  w.at[w.next.fetch_add(1) % kWritesKept].store((static_cast<uint64_t>(micros) << 16) | kUploadTag);
}

bool ListingCache::ahead(Store::Sort sort, const Store::SortKey& a, const Store::SortKey& b) {
  switch (sort) {
    case Store::Sort::kNewest:
      return a.id > b.id;
    case Store::Sort::kTrending:
      // The id settles ties, so two different designs always have a definite order.
      return a.trend != b.trend ? a.trend > b.trend : a.id > b.id;
    default:
      return a.count != b.count ? a.count > b.count : a.id > b.id;
  }
}

bool ListingCache::landsOn(const Key& key, const Entry& page, const Store::SortKey& k) {
  // Without matching sort keys the place cannot be judged, and true is the cautious answer: it
  // makes the caller read.
  if (!page.page || page.page->designs.size() != page.infoNos.size()) return true;
  const bool afterBefore = key.page == 1 || (page.before && ahead(key.sort, *page.before, k));
  // Example by newest, 3 per page: the page holds 20, 18, 15 and the design before it is 22. Id 21
  // lands; id 30 does not, as it belongs before 22. The size test also keeps back() from being
  // called on an empty page.
  const bool beforeLast =
      page.infoNos.size() < static_cast<size_t>(key.perPage) || ahead(key.sort, k, page.page->designs.back().key);
  return afterBefore && beforeLast;
}

void ListingCache::wrote(int64_t account, int64_t micros, Wrote what, int64_t infoNo) {
  Writes& w = writers_[slotOf(account, kWriterSlots)];
  const uint64_t tag = what == Wrote::kAnything ? 0 : designTag(infoNo) | (what == Wrote::kLike ? kLikeTag : 0);
  w.at[w.next.fetch_add(1) % kWritesKept].store((static_cast<uint64_t>(micros) << 16) | tag);
}

bool ListingCache::wroteSince(int64_t account, const Key& key, const Entry& page) const {
  const Writes& w = writers_[slotOf(account, kWriterSlots)];
  bool allSince = true, uploadsChecked = false;
  for (const auto& slot : w.at) {
    const uint64_t packed = slot.load();
    // A slot never written holds 0 and so counts as older than the read, which proves that no
    // write since then was overwritten.
    if (static_cast<int64_t>(packed >> 16) < page.readAtMicros) {
      allSince = false;
      continue;
    }
    const uint64_t tag = packed & 0xFFFF;
    if (tag == 0) return true;
    if (tag == kUploadTag) {
      // Another account of the slot may have made it: the account's own uploads tell.
      if (uploadsChecked) continue;
      // One look covers all of the account's listed uploads, so further upload tags in the slot
      // add nothing.
      uploadsChecked = true;
      std::shared_lock lock(uploadsMutex_);
      auto it = uploads_.find(account);
      if (it == uploads_.end()) continue;
      for (const Upload& u : it->second)
        if (u.micros >= page.readAtMicros &&
            std::find(page.infoNos.begin(), page.infoNos.end(), u.infoNo) == page.infoNos.end() &&
            landsOn(key, page, {0, u.trend, u.infoNo}))
          return true;
      continue;
    }
    for (size_t i = 0; i < page.infoNos.size(); ++i) {
      // Two designs can share a tag, which can only turn a no into a needless yes.
      if (designTag(page.infoNos[i]) != (tag & ~kLikeTag)) continue;
      // Only a like can be proved to show, through the likers. A count change has no such proof,
      // so for a design on this page it always asks for a new read.
      const bool likeShown = (tag & kLikeTag) && page.likers && i < page.likers->size() &&
                             std::binary_search((*page.likers)[i].begin(), (*page.likers)[i].end(), account);
      if (!likeShown) return true;
    }
  }
  // Every kept write is that recent: an older one since the read may have been overwritten.
  return allSince;
}

void ListingCache::clear() {
  std::unique_lock lock(mutex_);
  pages_.clear();
  for (Places& p : places_) {
    p.at.clear();
    // Back to -1, so that a place can be noted again even at a version lower than the one held
    // before.
    p.version = -1;
  }
}
