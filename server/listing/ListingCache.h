#pragma once
// Encoded listing pages shared by every caller (the app's JSON pages, and the web gallery's
// HTML pages and design pages), and the places in each sort order where a
// listing can resume (keyset paging). Both are tagged with the store's listing version
// (Store::viewerState), which every write that can change a listing raises in the database: a
// page or place read at an older version is never served. The version is the one invalidation
// signal; whatever learns of writes sooner (another server's, an operator's) only has to
// raise it. Bounded: a full cache starts over.
#include <cstdint>
#include <map>
#include <memory>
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
    int64_t version = 0;
    std::vector<int64_t> infoNos;  // the page's designs in order, for the per-caller "chkGood"
    // The shared bytes: for the app, the members from "ttlCnt" to the last design; for the
    // web, the whole HTML page.
    std::string bytes;
    Gzip::Segment gzip;  // bytes, compressed once
    // Who liked each design, ascending account ids, at `version`; empty when a design has too
    // many to keep, and then each caller's likes are read.
    std::optional<std::vector<std::vector<int64_t>>> likers;

    // The caller's "chkGood" of each design, when the likers are kept.
    std::optional<std::vector<bool>> likedBy(int64_t account) const;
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
};
