#pragma once
// Encoded listing pages shared by every caller (the app's JSON pages, and the web gallery's
// HTML pages and design pages), and the places in each sort order where a
// listing can resume (keyset paging). Both are tagged with the store's listing version
// (Store::viewerState), which every write that can change a listing raises in the database: a
// page or place read at an older version is never served. The version is the one invalidation
// signal; whatever learns of writes sooner (another server's, an operator's) only has to
// raise it. Bounded: a full cache starts over.
//
// A page of an older version may still be served for a moment (GalleryService says how long),
// but never to a device that wrote since the page was read: the cache keeps when each device
// last wrote (wrote, wroteSince).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/base/Gzip.h"
#include "server/store/Store.h"

class ListingCache {
 public:
  // Which encoding a page is kept in: the app's JSON members or a whole web page.
  enum class Form { kAppJson = 0, kWebPage = 1 };
  struct Key {
    Store::Sort sort = Store::Sort::kNewest;
    int64_t page = 1;
    int perPage = 6;
    Form form = Form::kAppJson;
  };
  // One page as every caller gets it, apart from the caller's own members.
  struct Entry {
    Entry(int64_t version, std::string bytes);

    int64_t version = 0;
    int64_t readAtMicros = 0;      // steady clock: when the read it was made from began
    std::vector<int64_t> infoNos;  // the page's designs in order, for the per-caller "chkGood"
    std::vector<int64_t> owners;   // the uploading account of each
    // The shared bytes: for the app, the members from "ttlCnt" to the last design; for the
    // web, the whole HTML page.
    std::string bytes;
    uint32_t crc = 0;  // CRC-32 of bytes
    // Who liked each design, ascending account ids, at `version`; empty when a design has too
    // many to keep, and then each caller's likes are read.
    std::optional<std::vector<std::vector<int64_t>>> likers;
    // What an app page's bytes were encoded from, so that a count can change in place (update).
    std::shared_ptr<const Store::Page> page;
    // The sort key of the design just before the page's first, in the same read; none on the
    // first page, or when not read (then an upload is taken to land on the page).
    std::optional<Store::SortKey> before;
    // Set when an upload was put into the page (steady clock, after that upload's commit): a
    // first page shows the moves of its order up to then.
    int64_t movesShownAt = 0;
    // When a write through this server was last put into the page (update; steady clock).
    int64_t changedAt = 0;

    // The caller's "chkGood" of each design, when the likers are kept: liked, or the caller's
    // own (which it may not like).
    std::optional<std::vector<bool>> likedBy(int64_t account) const;
    // `liked` (the caller's likes of infoNos, read) with the caller's own designs marked.
    std::vector<bool> withOwn(int64_t account, std::vector<bool> liked) const;
    // bytes compressed, by the first caller that accepts gzip, then kept; nullptr when zlib
    // failed (send the plain bytes).
    const Gzip::Segment* gzip() const;
    // Whether the caller is the one to have this page read again now that it is past its lag:
    // true for the first to ask, then for nobody for `forMicros` (while that read runs, the
    // others may still be given this page). `now` is the steady clock.
    bool claimRefresh(int64_t now, int64_t forMicros) const;

   private:
    mutable std::atomic<int64_t> refreshAt_{std::numeric_limits<int64_t>::min() / 2};
    mutable std::once_flag gzipOnce_;
    mutable std::optional<Gzip::Segment> gzip_;
  };

  explicit ListingCache(size_t maxPages = 4096, size_t maxPlacesPerSort = 65536);

  std::shared_ptr<const Entry> find(const Key& key) const;
  // Keeps `entry` unless one of a newer version is there; returns the one kept.
  std::shared_ptr<const Entry> put(const Key& key, std::shared_ptr<const Entry> entry);
  // The web page of one design, kept by its number under the same versions, apart from the
  // listing pages and with a bound of its own, so that a crawler walking every design does not
  // push the listing pages out.
  std::shared_ptr<const Entry> findDesign(int64_t infoNo) const;
  std::shared_ptr<const Entry> putDesign(int64_t infoNo, std::shared_ptr<const Entry> entry);

  // Keeps `entry`, read from the database, as put does; but when a write was put into the kept
  // page after `entry`'s read began, what `carry` makes of the kept page is kept instead
  // (`entry` with those writes too; nullptr: `entry` as it is), so that a write once shown is
  // not taken back by a read that began before it.
  std::shared_ptr<const Entry> putRead(const Key& key, std::shared_ptr<const Entry> entry,
                                       const std::function<std::shared_ptr<const Entry>(const Entry& kept)>& carry);
  // Replaces each kept app page that `which` picks by what `change` makes of it (nullptr: keep
  // it as it is). `which` runs under the cache's lock and must be quick; `change` runs outside
  // it, and is given again a page kept anew meanwhile.
  using Change = std::function<std::shared_ptr<const Entry>(const Key&, const Entry&)>;
  void update(const std::function<bool(const Key&, const Entry&)>& which, const Change& change);
  // Whether `a` comes before `b` in `sort` (each order is descending, newest first among equals).
  static bool ahead(Store::Sort sort, const Store::SortKey& a, const Store::SortKey& b);
  // Whether a design of sort key `k`, new since `page` was read, belongs on it (it comes after
  // the design before the page and before the page's last, or the page is not full).
  static bool landsOn(const Key& key, const Entry& page, const Store::SortKey& k);

  // The nearest known place at or before `offset` in `sort` at `version`.
  std::optional<Store::Resume> resumeFor(Store::Sort sort, int64_t offset, int64_t version) const;
  // The design at `offset` is the first after `key`, at `version`.
  void notePlace(Store::Sort sort, int64_t offset, const Store::SortKey& key, int64_t version);
  // Forgets every page and place (the listing changed, or changes may have gone unheard).
  void clear();
  // The first page of `sort` changed at `micros` (steady clock, after the commit): a new
  // design is first there. A first page read before is served only at its version; the later
  // pages, each shifted by one design, are another device's write like any other, served
  // within the lag.
  void moved(Store::Sort sort, int64_t micros);
  bool firstPageMovedSince(Store::Sort sort, int64_t micros) const;

  // What a device's write changed: anything (an upload, a report that may hide a design), or
  // the counts of one design (a download), or one design's counts and the device's "chkGood"
  // of it (a like).
  enum class Wrote { kAnything, kCounts, kLike };
  // `account` wrote at `micros` (steady clock, after its commit); `infoNo` names the design
  // of kCounts and kLike.
  void wrote(int64_t account, int64_t micros, Wrote what, int64_t infoNo);
  // `account` uploaded the design `infoNo` with the "trending" score `trend` at `micros`
  // (after its commit). The upload shows on the pages it lands on in each order; the others
  // change by no more than a shift and the total, which another device's upload changes too.
  void uploaded(int64_t account, int64_t micros, int64_t infoNo, double trend);
  // Whether `account` may have written, since the page at `key` was read, anything that the
  // page would show and does not: a like shows when the page's likers hold the account (update
  // put it there); an upload, when it does not land on the page or the page shows it. Devices
  // share slots, designs share tags and only the last few writes of a slot are kept, so the
  // answer may be yes when it is no: the caller then reads, which costs time, never truth.
  bool wroteSince(int64_t account, const Key& key, const Entry& page) const;

 private:
  struct Places {
    int64_t version = -1;
    std::map<int64_t, Store::SortKey> at;
  };
  static uint64_t packed(const Key& k);
  static Key unpacked(uint64_t packed);
  static uint64_t packedDesign(int64_t infoNo);
  using Pages = std::unordered_map<uint64_t, std::shared_ptr<const Entry>>;
  std::shared_ptr<const Entry> find(const Pages& pages, uint64_t key) const;
  std::shared_ptr<const Entry> put(Pages& pages, uint64_t key, std::shared_ptr<const Entry> entry);
  std::shared_ptr<const Entry> putLocked(Pages& pages, uint64_t key,
                                         std::shared_ptr<const Entry> entry);  // mutex_ held

  const size_t maxPages_, maxPlaces_;
  mutable std::shared_mutex mutex_;
  Pages pages_, designs_;
  Places places_[4];
  // The last writes of the accounts of one slot, each (micros << 16) | tag: the tag of the
  // design written (kLikeTag set for a like), or 0 for anything; steady-clock microseconds
  // fit 48 bits for 8 years.
  static constexpr uint64_t kLikeTag = 0x8000;
  static constexpr uint64_t kUploadTag = kLikeTag;  // with no design: an upload (see uploads_)
  static constexpr size_t kWriterSlots = 1 << 14;
  static constexpr size_t kWritesKept = 16;
  struct Writes {
    std::atomic<uint32_t> next{0};
    std::array<std::atomic<uint64_t>, kWritesKept> at{};
  };
  std::unique_ptr<Writes[]> writers_;
  // The recent uploads of each account, for wroteSince; kept for kUploadsKeptMicros, longer
  // than any page is served past a write.
  struct Upload {
    int64_t micros = 0;
    int64_t infoNo = 0;
    double trend = 0;
  };
  static constexpr int64_t kUploadsKeptMicros = 10'000'000;
  mutable std::shared_mutex uploadsMutex_;
  std::unordered_map<int64_t, std::vector<Upload>> uploads_;
  int64_t uploadsSweptAt_ = 0;  // guarded by uploadsMutex_
  std::array<std::atomic<int64_t>, 4> lastMove_{};
};
