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

    // The caller's "chkGood" of each design, when the likers are kept: liked, or the caller's
    // own (which it may not like).
    std::optional<std::vector<bool>> likedBy(int64_t account) const;
    // `liked` (the caller's likes of infoNos, read) with the caller's own designs marked.
    std::vector<bool> withOwn(int64_t account, std::vector<bool> liked) const;
    // bytes compressed, by the first caller that accepts gzip, then kept; nullptr when zlib
    // failed (send the plain bytes).
    const Gzip::Segment* gzip() const;
    // Whether the caller is the one to read this page again now that it is past its lag:
    // true for the first to ask, then for nobody for `forMicros` (while that read runs, the
    // others may still be given this page). `now` is the steady clock.
    bool claimRefresh(int64_t now, int64_t forMicros) const;
    // Whether another caller's read of this page again began within `forMicros`.
    bool refreshing(int64_t now, int64_t forMicros) const;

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

  // `account` wrote at `micros` (steady clock, after its commit): to the one design `infoNo`
  // (a like or a download, which change that design's counts and the account's "chkGood" of
  // it), or, without one, to anything (an upload, a report that may hide a design).
  void wrote(int64_t account, int64_t micros, std::optional<int64_t> infoNo = std::nullopt);
  // Whether `account` may have written at or after `micros` anything that a page of the
  // designs `shown` shows. Devices share slots, designs share tags and only the last few
  // writes of a slot are kept, so the answer may be yes when it is no: the caller then reads,
  // which costs time, never truth.
  bool wroteSince(int64_t account, int64_t micros, const std::vector<int64_t>& shown) const;

 private:
  struct Places {
    int64_t version = -1;
    std::map<int64_t, Store::SortKey> at;
  };
  static uint64_t packed(const Key& k);
  static uint64_t packedDesign(int64_t infoNo);
  using Pages = std::unordered_map<uint64_t, std::shared_ptr<const Entry>>;
  std::shared_ptr<const Entry> find(const Pages& pages, uint64_t key) const;
  std::shared_ptr<const Entry> put(Pages& pages, uint64_t key, std::shared_ptr<const Entry> entry);

  const size_t maxPages_, maxPlaces_;
  mutable std::shared_mutex mutex_;
  Pages pages_, designs_;
  Places places_[4];
  // The last writes of the accounts of one slot, each (micros << 16) | tag: the tag of the
  // design written, or 0 for anything; steady-clock microseconds fit 48 bits for 8 years.
  static constexpr size_t kWriterSlots = 1 << 16;
  static constexpr size_t kWritesKept = 4;
  struct Writes {
    std::atomic<uint32_t> next{0};
    std::array<std::atomic<uint64_t>, kWritesKept> at{};
  };
  std::unique_ptr<Writes[]> writers_;
  std::array<std::atomic<int64_t>, 4> lastMove_{};
};
