/*
 * Holds what the backends share: opening a store by its URL, the rules for likes, reports and
 * downloads, and the choice of where a listing starts reading. The rules go as functions to act,
 * which applies them to the design it has read. For a page far in, startFor weighs an exact place
 * against one noted by a walk, and readAgain tells when the noted one fell short.
 */
#include "server/store/Store.h"

#include <algorithm>

#include "server/store/PlaceWalks.h"
#include "server/store/TrendScore.h"
#include "server/store/postgres/PostgresStore.h"
#include "server/store/sqlite/SqliteStore.h"

Result<std::unique_ptr<Store>> Store::open(const std::string& url, int connections) {
  if (connections < 1) connections = 1;
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.empty()) return Error{"the database \"sqlite:\" names no file"};
    return SqliteStore::open(path, connections);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return PostgresStore::open(url, connections);
  return Error{"the database must be given as sqlite:PATH or postgresql://..."};
}

Result<Store::Action> Store::like(int64_t account, int64_t infoNo) {
  return act(Kind::kLike, account, infoNo, [account](const Target& t) -> std::optional<Effect> {
    if (t.owner == account) return std::nullopt;
    // The target holds the count before this like, hence the added one.
    return Effect{TrendScore::of(t.likes + 1, t.createdAt), false};
  });
}

Result<Store::Action> Store::report(int64_t account, int64_t infoNo, int threshold, int64_t registeredBy) {
  return act(Kind::kReport, account, infoNo, [=](const Target& t) -> std::optional<Effect> {
    // An unknown registration time is refused like one that is too recent.
    if (t.owner == account || !t.actorRegisteredAt || *t.actorRegisteredAt > registeredBy) return std::nullopt;
    // With 7 reports, 5 of them before the last restore, and a threshold of 3, this report makes 7
    // + 1 - 5 = 3 and hides the design.
    return Effect{0, t.reports + 1 - t.reportBase >= threshold};
  });
}

Result<Store::Action> Store::download(int64_t account, int64_t infoNo) {
  return act(Kind::kDownload, account, infoNo, [](const Target&) { return std::optional<Effect>(Effect{}); });
}

Result<Store::Upload> Store::upload(int64_t account, const Design& design, int64_t now, int64_t minInterval,
                                    int64_t source) {
  // At 1000 with an interval of 60, the last upload must be at or before 940.
  return uploadIfLastAtMost(account, design, now, now - minInterval, source);
}

Result<std::unique_ptr<Store>> Store::openReplica(const std::string& url, int connections) {
  if (url.rfind("postgresql://", 0) != 0 && url.rfind("postgres://", 0) != 0)
    return Error{"the read database must be given as postgresql://..."};
  return PostgresStore::open(url, connections < 1 ? 1 : connections, PostgresStore::Role::kReplica);
}

Result<Store::Health> Store::health() {
  // Account 0 and an empty list ask for no likes, so only the version read matters.
  auto v = viewerState(0, {});
  if (!v) return Error{v.error()};
  return Health{};
}

Result<int64_t> Store::listingVersion() {
  auto v = viewerState(0, {});
  if (!v) return Error{v.error()};
  return v->version;
}

Store::Store() = default;
// Defined here, where PlaceWalks is a complete type, as its unique_ptr needs; the header only
// declares it.
Store::~Store() = default;

// Once walks have been made and stopped, walks() must not be called again: the once flag is spent
// and the pointer is null.
void Store::stopWalks() { walks_.reset(); }

PlaceWalks& Store::walks() {
  // Listings on several threads may get here together, and call_once lets one make the walks. The
  // paging settings are copied now, so later changes to them do not reach the walks.
  std::call_once(walksMade_, [this] {
    walks_ = std::make_unique<PlaceWalks>(
        [this](int sort, int64_t stride) { return walkOrder(static_cast<Sort>(sort), stride); },
        PlaceWalks::Settings{paging_.stride, paging_.refreshMicros});
  });
  return *walks_;
}

int64_t Store::placeWalks() { return walks().walks(); }

Store::Start Store::startFor(Sort sort, int64_t offset, int64_t version, const std::optional<Resume>& from) {
  const Resume exact = exactStart(offset, version, from);
  // With the default paging, offset 3000 is read exactly from a resume place at 2900, but from the
  // start of the order it is too far and a noted place, 2976, is sought.
  if (offset - exact.offset <= paging_.exactSkip) return {exact, false};
  auto noted = walks().near(static_cast<int>(sort), offset, version);
  if (!noted || noted->offset <= exact.offset) return {exact, false};
  // The caller's version is put on the place though its walk may be older; the true flag records
  // that it may be inexact.
  return {Resume{noted->after, noted->offset, version}, true};
}

Store::Resume Store::exactStart(int64_t offset, int64_t version, const std::optional<Resume>& from) {
  return from && from->version == version && from->offset <= offset ? *from : Resume{kBeforeFirst, 0, version};
}

bool Store::readAgain(const Start& start, const Page& page, int64_t offset, int limit) {
  // With a total of 100, offset 96 and limit 6, four designs are due, so three mean another read.
  // Past the end the difference is negative and nothing is reread.
  return start.noted && static_cast<int64_t>(page.designs.size()) < std::min<int64_t>(limit, page.total - offset);
}

// The stride text goes into the SQL as it stands, so it must be a parameter's name and not outside
// input.
std::string Store::walkSql(Sort sort, const char* stride) {
  // The columns of the order's own index only, so the walk reads the index alone.
  const char* key = "0, 0.0, id";
  const char* order = "id DESC";
  switch (sort) {
    case Sort::kNewest:
      break;
    case Sort::kMostLiked:
      key = "good_cnt, 0.0, id";
      order = "good_cnt DESC, id DESC";
      break;
    case Sort::kMostDownloaded:
      key = "dl_cnt, 0.0, id";
      order = "dl_cnt DESC, id DESC";
      break;
    case Sort::kTrending:
      key = "0, trend, id";
      order = "trend DESC, id DESC";
      break;
  }
  // Rows are numbered from 1, so a stride of 32 keeps rows 32 and 64, at offsets 31 and 63. The
  // row number follows the three key columns in the result.
  return std::string("SELECT * FROM (SELECT ") + key + ", row_number() OVER (ORDER BY " + order +
         ") AS r FROM designs WHERE hidden = 0) AS w WHERE r % " + stride + " = 0 ORDER BY r";
}
