#pragma once
// The list reply, laid out so that what differs per caller is a short head and tail around
// the shared page bytes:
//   {"errorstatus":0,"errorstatusSub":0,"sendtime":T,"chkKey":"K",  <- head, per caller
//   "ttlCnt":N,"getCnt":M,"infoNo0":...,...                          <- ListingCache::Entry
//   ,"chkGood0":0,"chkGood1":1}                                      <- tail, per caller
// The app reads members by name, so their order is free.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/listing/ListingCache.h"
#include "server/store/Store.h"

class ListReply {
 public:
  // The shared part of a page, at the page's version, read from the database at
  // `readAtMicros` (steady clock). `likers` (see Store::likers) is kept with it when read at
  // the page's version and none is missing. `before`: see ListingCache::Entry::before.
  static std::shared_ptr<ListingCache::Entry> encode(const Store::Page& page, int64_t readAtMicros,
                                                     const Store::Likers* likers = nullptr,
                                                     std::optional<Store::SortKey> before = std::nullopt);
  // The success head signed for `uuid` at server time `now`.
  static std::string head(int64_t now, const std::string& uuid, const std::string& checkKey);
  // The tail: one "chkGood" per design of the page.
  static std::string tail(const std::vector<bool>& liked);
};
