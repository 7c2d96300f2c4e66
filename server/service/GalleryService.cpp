/*
 * Answers the app's form posts: registering a device, listing designs, reading one, liking,
 * reporting, downloading and uploading. Apart from registration, a request passes authenticate()
 * before store data is returned or changed, and its reply is signed for the caller's device.
 * Listings come from pages kept in listings_ while servable() allows it; otherwise list() reads
 * the version and, if that differs, readPage() reads and keeps the page. A write goes to the store
 * first, then raises version_, is put into the kept pages it affects, and is recorded for its
 * account in listings_ and routing_, which later listings consult. Handlers run on several
 * threads, so kept entries are replaced by edited copies, not changed in place.
 */
#include "server/service/GalleryService.h"

#include <chrono>
#include <limits>
#include <tuple>

#include "server/http/ClientAddress.h"
#include "server/listing/ListingListener.h"
#include "server/protocol/DesignForm.h"
#include "server/protocol/DeviceId.h"
#include "server/protocol/JsonAppender.h"
#include "server/protocol/ListReply.h"
#include "server/protocol/Signature.h"

namespace {
// This server's share of a whole-gallery allowance: the buckets of `servers` servers add up to it.
int64_t share(int64_t whole, int servers) { return (whole + servers - 1) / servers; }
// Tokens a second, worked out in floating point: 10 an hour over 4 servers is 10 / 4 / 3600, about
// 0.0007, which integer division would make 0. share() rounds up instead, so a burst of 10 over 4
// servers is (10 + 3) / 4 = 3 and a positive allowance leaves no server with an empty bucket.
double shareRate(int64_t whole, int servers, double per) { return static_cast<double>(whole) / servers / per; }
// Kept pages are timed with this clock because it does not jump when the system time is set. Its
// values must not be compared with clock_(), which counts Unix seconds and is what the stores and
// rate limiters get.
int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// The clock parameter is moved into clock_, so routing_ has to take the member, and clock_ must be
// declared before routing_ in the class. The 3600 and 60 turn the settings' hourly and per-minute
// rates into tokens a second.
GalleryService::GalleryService(const ServerConfig& config, const PartsCatalogue& catalogue, Store& store, Clock clock,
                               std::function<void(const std::string&)> log)
    : config_(config),
      catalogue_(catalogue),
      store_(store),
      clock_(std::move(clock)),
      log_(std::move(log)),
      registrations_(share(config.registerBurst, config.servers),
                     shareRate(config.registerPerHour, config.servers, 3600)),
      addressRequests_(share(config.addressBurst, config.servers),
                       shareRate(config.addressPerMinute, config.servers, 60)),
      deviceRequests_(share(config.deviceBurst, config.servers), shareRate(config.devicePerMinute, config.servers, 60)),
      routing_(store, clock_, config.readYourWritesSeconds, [this](const std::string& line) { note(line); }),
      refreshes_(std::make_unique<BoundedPool>(
          BoundedPool::Options{kRefreshThreads, 1024, std::chrono::milliseconds(kRefreshMicros / 1000), 0})) {}

// Defined here, where ListingListener is a complete type, as destroying listener_ needs.
GalleryService::~GalleryService() = default;

void GalleryService::followChanges(const std::string& url) {
  // The rfind at position 0 is a prefix test. An SQLite store gets no listener, and a second call
  // changes nothing, so the first listener stays for the life of the service.
  if (url.rfind("sqlite:", 0) == 0 || listener_) return;
  // A notice raises the version that the kept pages are checked against (servable); they stay,
  // to be served within the lag and read again past it. A lost connection may have missed
  // notices, so everything kept goes.
  listener_ = std::make_unique<ListingListener>(
      url, ListingListener::Events{[this](int64_t v) { version_.heard(v, link()); }, [this] { listings_.clear(); }});
}

ListingVersion::Link GalleryService::link() const {
  // Losses first: a connection lost between the two reads shows as not listening.
  const int64_t losses = listener_ ? listener_->losses() : 0;
  return {listener_ && listener_->connected(), losses};
}

// The listing version when it can be had without a query to a database server: asked of a store in
// this process, or taken from the notices heard. Nothing means "not known", not "changed";
// servable() then falls back on the page's age.
std::optional<int64_t> GalleryService::cheapVersion() {
  if (routing_.replica()) return std::nullopt;  // a replica's pages trail the primary's notices
  if (store_.inProcess()) {
    auto v = store_.listingVersion();
    return v ? std::optional<int64_t>(v.value()) : std::nullopt;
  }
  return listener_ ? version_.known(link()) : std::nullopt;
}

// Whether a kept page may be given to this account without reading it from the store. A page
// without likers is refused first, because the caller's own likes could not be told from it;
// list() and listFromMemory() rely on that when they dereference likedBy(). A page at the current
// version passes at once, and the remaining tests decide how long an older one may still be shown.
bool GalleryService::servable(const ListingCache::Entry& entry, const ListingCache::Key& key, int64_t account) {
  if (!entry.likers) return false;
  if (auto v = cheapVersion(); v && *v == entry.version) return true;
  // An account that wrote since the page was read must see its own change, so the lag is not
  // granted to it. The + 1 leaves out a move the page already shows: read at 4000 and given an
  // upload at 5000, it has movesShownAt 5000, and only moves from 5001 on count against it.
  if (routing_.replica() || listingLagMicros_ <= 0 || listings_.wroteSince(account, key, entry) ||
      (key.page == 1 && listings_.firstPageMovedSince(key.sort, std::max(entry.readAtMicros, entry.movesShownAt + 1))))
    return false;
  // Age runs from the read, not from the last edit. With a lag of 2,000,000 a page aged 1,500,000
  // is given as it is, one aged 2,100,000 is given while a refresh is arranged, and one at
  // 2,000,000 + kRefreshMicros or more is refused.
  const int64_t now = steadyMicros(), age = now - entry.readAtMicros;
  if (age < listingLagMicros_) return true;
  // Past the lag the page is read again in the background, once, and given meanwhile: a busy
  // page would otherwise be read by every request that comes while that read runs, and each
  // would wait for it. A page the background has not read again in time is read by its caller.
  if (age >= listingLagMicros_ + kRefreshMicros) return false;
  // A caller that does not get the claim is given the kept page, as someone else is reading it
  // again. The one that gets it is given the page only if the pool takes the job; otherwise it
  // must read the page itself.
  return !entry.claimRefresh(now, kRefreshMicros) || refreshLater(key);
}

// Tells both places that later reads consult: listings_, whose wroteSince() keeps servable() from
// giving this account an older page, and routing_, which picks the database for the account's
// reads.
void GalleryService::wrote(int64_t account, ListingCache::Wrote what, int64_t infoNo) {
  listings_.wrote(account, steadyMicros(), what, infoNo);
  routing_.wrote(account);
}

namespace {
// `e` encoded again from its kept page and likers after `edit` changed them, showing the moves
// up to `movesShownAt`; it keeps when it was read and the design before it.
std::shared_ptr<const ListingCache::Entry> reencoded(const ListingCache::Entry& e, int64_t movesShownAt,
                                                     const std::function<void(Store::Page&, Store::Likers&)>& edit) {
  // Works on copies, since the entry is shared and another thread may be sending its bytes. Both
  // e.page and e.likers must be set; callers check this first.
  Store::Page page = *e.page;
  Store::Likers likers{page.version, {e.likers->begin(), e.likers->end()}};
  edit(page, likers);
  // The original read time is passed on, so an edited page still ages from when it was read. Were
  // it renewed, a page liked often enough would never pass the lag and never be read again.
  auto changed = ListReply::encode(page, e.readAtMicros, &likers, e.before);
  changed->movesShownAt = movesShownAt;
  changed->changedAt = steadyMicros();
  return changed;
}

// One more like of the page's `i`-th design, by `account`, if it is not among its likers; a list
// grown past `maxLikers` is dropped (then the callers' likes are read).
void addLike(Store::Page& page, Store::Likers& likers, size_t i, int64_t account, size_t maxLikers) {
  // A design whose liker list is absent is left alone, count included, because nobody could tell
  // whether this account was counted already. Otherwise the list stays sorted without repeats,
  // which the binary searches need: adding 5 to {3, 9} gives {3, 5, 9} and one more like, and
  // adding 5 again changes nothing.
  if (!likers.of[i]) return;
  auto& ids = *likers.of[i];
  const auto at = std::lower_bound(ids.begin(), ids.end(), account);
  if (at != ids.end() && *at == account) return;
  ids.insert(at, account);
  ++page.designs[i].likes;
  if (ids.size() > maxLikers) likers.of[i].reset();
}

// `read` with the likers of `kept` that it lacks (each one more like of its design); nullptr
// when either keeps no likers.
std::shared_ptr<const ListingCache::Entry> withLikersOf(const ListingCache::Entry& read,
                                                        const ListingCache::Entry& kept, size_t maxLikers) {
  if (!read.page || !read.likers || !kept.likers) return nullptr;
  return reencoded(read, read.movesShownAt, [&](Store::Page& page, Store::Likers& likers) {
    for (size_t i = 0; i < page.designs.size(); ++i) {
      // A design not on the kept page gives j equal to the size of infoNos, and the bound check
      // below then skips it: with kept designs {12, 9}, design 7 gives j = 2. This depends on
      // likers and infoNos being in the same order.
      const size_t j =
          std::find(kept.infoNos.begin(), kept.infoNos.end(), page.designs[i].infoNo) - kept.infoNos.begin();
      if (j >= kept.likers->size()) continue;
      for (int64_t account : (*kept.likers)[j]) addLike(page, likers, i, account, maxLikers);
    }
  });
}
}  // namespace

// Puts a like the store has counted into the kept pages that list the design, so its new count
// shows without a read. A page kept without likers gets no edit, and servable() refuses such a
// page anyway.
void GalleryService::showLike(int64_t account, int64_t infoNo) {
  const auto shows = [infoNo](const ListingCache::Key&, const ListingCache::Entry& e) {
    return std::find(e.infoNos.begin(), e.infoNos.end(), infoNo) != e.infoNos.end();
  };
  listings_.update(
      shows, [&](const ListingCache::Key&, const ListingCache::Entry& e) -> std::shared_ptr<const ListingCache::Entry> {
        const size_t i = std::find(e.infoNos.begin(), e.infoNos.end(), infoNo) - e.infoNos.begin();
        if (!e.page || !e.likers || i >= e.likers->size()) return nullptr;
        const std::vector<int64_t>& had = (*e.likers)[i];
        if (std::binary_search(had.begin(), had.end(), account)) return nullptr;  // read after the like
        return reencoded(e, e.movesShownAt, [&](Store::Page& page, Store::Likers& likers) {
          addLike(page, likers, i, account, kMaxKeptLikers);
        });
      });
}

// Puts a stored upload into the kept pages where its sort key places it. `micros` must be the time
// given to listings_.moved() for the same upload, as servable() compares the two. The edit tests
// landsOn again on the entry it is handed, so a page that already lists the design does not get it
// twice.
void GalleryService::showUpload(int64_t account, const Store::Upload& stored, const Design& design, int64_t micros) {
  Store::Listed listed;
  listed.infoNo = stored.infoNo;
  listed.key = {0, stored.trend, stored.infoNo};
  listed.design = design;
  listed.owner = account;
  const auto landsOn = [&](const ListingCache::Key& key, const ListingCache::Entry& e) {
    return e.page && e.likers && ListingCache::landsOn(key, e, listed.key) &&
           std::find(e.infoNos.begin(), e.infoNos.end(), listed.infoNo) == e.infoNos.end();
  };
  listings_.update(
      landsOn,
      [&](const ListingCache::Key& key, const ListingCache::Entry& e) -> std::shared_ptr<const ListingCache::Entry> {
        if (!landsOn(key, e)) return nullptr;
        // Taking the larger time keeps movesShownAt from going back when uploads reach a page out
        // of order: a page at 5000 given an upload of 4000 stays at 5000.
        return reencoded(e, std::max(e.movesShownAt, micros), [&](Store::Page& page, Store::Likers& likers) {
          const auto at = std::find_if(page.designs.begin(), page.designs.end(), [&](const Store::Listed& l) {
            return ListingCache::ahead(key.sort, listed.key, l.key);
          });
          // The likers go in first because inserting into page.designs invalidates `at`, which
          // this position is worked out from. The list is empty rather than absent: an absent one
          // would mean the likers are unknown, and addLike() would then ignore the design's first
          // like.
          likers.of.insert(likers.of.begin() + (at - page.designs.begin()), std::vector<int64_t>{});
          page.designs.insert(at, listed);
          // A full page of 6 grows to 7 and loses its last design, with its likers, so both lists
          // stay in step. A page that was not full just grows. The total goes up in either case.
          if (page.designs.size() > static_cast<size_t>(key.perPage)) {
            page.designs.pop_back();
            likers.of.pop_back();
          }
          ++page.total;
        });
      });
}

// The figures are read one after another while requests go on, so they need not belong to one
// moment. The listener pointer is borrowed from this service, and null when followChanges() made
// none.
ServiceState GalleryService::status() {
  ServiceState s{store_};
  s.replica = routing_.replica();
  s.replicaResting = routing_.resting();
  s.listener = listener_.get();
  s.cacheHits = cacheHits_.load();
  s.cacheMisses = cacheMisses_.load();
  const auto reads = routing_.counts();
  s.primaryReads = reads.primaryReads;
  s.replicaReads = reads.replicaReads;
  s.replicaFailures = reads.replicaFailures;
  s.primaryFailures = reads.primaryFailures;
  return s;
}

void GalleryService::note(const std::string& line) {
  if (log_) log_(line);
}

// Looks in memory first, then in the store with no lock held, so a slow read holds up no other
// lookup. Two threads may read the same device at once; emplace then keeps the first copy.
Result<std::optional<Store::Device>> GalleryService::findDevice(const std::string& uuid) {
  constexpr size_t kMaxKept = 100000;
  {
    std::shared_lock lock(devicesMutex_);
    auto it = usedDevices_.find(uuid);
    if (it != usedDevices_.end()) return std::optional<Store::Device>(it->second);
  }
  auto found = store_.findDevice(uuid);
  // Only used devices are kept. An unused one can still be removed by removeUnusedDevices(), and a
  // kept copy would go on saying "unused" after markUsed() had changed the row. When the map is
  // full it is emptied whole, which costs each device one more read.
  if (found && found.value() && found.value()->used) {
    std::lock_guard lock(devicesMutex_);
    if (usedDevices_.size() >= kMaxKept) usedDevices_.clear();
    usedDevices_.emplace(uuid, *found.value());
  }
  return found;
}

GalleryService::Clock GalleryService::systemClock() {
  return [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
}

Json GalleryService::reply(DetailCode code, const std::string& uuid, Json extra) {
  // The clock is read once and the same text is signed and sent; a second reading could fall in
  // the next second, and chkKey would no longer match sendtime.
  std::string now = std::to_string(clock_());
  Json j = Json::object();
  j["errorstatus"] = code == DetailCode::kSuccess ? 0 : 1;
  j["errorstatusSub"] = ::code(code);
  j["sendtime"] = std::stoll(now);
  j["chkKey"] = Signature::of(now, uuid, config_.checkKey);
  JsonAppender members(j);
  // `extra` must be a JSON object, as get_ref throws for another type. Its values are moved out,
  // which is fine because it was passed by value.
  for (auto& [k, v] : extra.get_ref<Json::object_t&>()) members.add(k, std::move(v));
  return j;
}

// The reason goes to the log alone; the app gets the code. signFor is the device id the reply is
// signed with, empty when the request has not proved one.
Json GalleryService::refuse(const char* script, DetailCode code, const std::string& reason,
                            const std::string& signFor) {
  note(std::string(script) + ": refused (" + std::to_string(::code(code)) + "): " + reason);
  return reply(code, signFor);
}

// Turns a refusal from authenticate() into the signed reply. It writes no log line, because
// authenticate() has already noted the reason.
GalleryService::Answer GalleryService::refused(const Refusal& r) {
  Answer a{reply(r.code, r.signFor)};
  if (r.code == DetailCode::kRateLimited) {
    a.status = 429;
    a.retryAfter = r.retryAfter;
  }
  return a;
}

// Called on success, so a device counts as used once a signed request of its own has worked. A
// failed write is only noted and the caller still gets the answer; as findDevice() does not keep
// unused devices, the next success tries again.
void GalleryService::markUsed(const char* script, const Caller& caller) {
  if (caller.device.used) return;
  auto marked = store_.markUsed(caller.device.accountId, clock_());
  if (!marked) note(std::string(script) + ": " + marked.error());
}

GalleryService::Answer GalleryService::succeed(const char* script, const Caller& caller, Json extra) {
  markUsed(script, caller);
  return {reply(DetailCode::kSuccess, caller.uuid, std::move(extra))};
}

// Wraps the shared page in a head signed for this caller and a tail with the caller's likes,
// leaving the page's bytes untouched. `liked` must follow the order of the page's designs.
GalleryService::Answer GalleryService::succeedSpliced(const char* script, const Caller& caller,
                                                      std::shared_ptr<const ListingCache::Entry> page,
                                                      const std::vector<bool>& liked) {
  markUsed(script, caller);
  Answer a;
  a.spliced =
      Spliced{ListReply::head(clock_(), caller.uuid, config_.checkKey), std::move(page), ListReply::tail(liked)};
  return a;
}

void GalleryService::removeUnusedDevices() {
  const int64_t now = clock_();
  // The age becomes a point in time: at 1,000,000 with 86,400 seconds allowed, the store gets
  // 913,600. GalleryServer calls this from its purge thread while requests are being served.
  auto removed = store_.removeUnusedDevices(now - config_.unusedDeviceSeconds);
  if (!removed) note("devices: " + removed.error());
  else if (removed.value() > 0) note("devices: removed " + std::to_string(removed.value()) + " never used");
}

Json GalleryService::tooLarge() { return refuse("request", DetailCode::kBodyTooLarge, "body over the size limit", ""); }

// Registration has a reply shape of its own, unsigned and with the detail code in errorstatus
// itself, so this local `refused` stands in for the member of the same name.
GalleryService::Answer GalleryService::registerDevice(const FormBody& form, const std::string& client) {
  auto refused = [&](DetailCode c, const std::string& reason) {
    note("app_init: refused (" + std::to_string(::code(c)) + "): " + reason);
    Json j = Json::object();
    j["retstatus"] = -1;
    j["errorstatus"] = ::code(c);
    return Answer{j};
  };
  const int64_t now = clock_();
  // The token is taken before the form is looked at, so malformed registrations count against the
  // address too. take() returns 0 when the request may go on, otherwise the wait that becomes
  // Retry-After.
  if (int64_t wait = registrations_.take(ClientAddress::limitKey(client), now)) {
    Answer a = refused(DetailCode::kRateLimited, "registrations over the limit for the address, " +
                                                     std::to_string(++limited_) + " limited so far");
    a.status = 429;
    a.retryAfter = wait;
    return a;
  }
  const std::string* given = form.text("uuid");
  if (!given) return refused(DetailCode::kBadField, "field uuid is missing or repeated");
  // An empty uuid asks for a new id and is answered with isInitApp 1; a filled one must be well
  // formed and is registered as given, with isInitApp 0. A missing or repeated field is refused
  // above rather than taken as empty.
  bool issue = given->empty();
  std::string uuid = *given;
  if (issue) {
    auto fresh = DeviceId::generate();
    if (!fresh) return refused(DetailCode::kDataError, fresh.error());
    uuid = fresh.value();
  } else if (!DeviceId::wellFormed(uuid)) {
    return refused(DetailCode::kUnknownDevice, "malformed device id");
  }
  auto reg = store_.registerDevice(uuid, now);
  if (!reg) return refused(DetailCode::kDataError, reg.error());
  Json j = Json::object();
  j["retstatus"] = 1;
  j["errorstatus"] = 0;
  j["isInitApp"] = issue ? 1 : 0;
  j["versionChk"] = kVersionLabel;
  j["uuid"] = uuid;
  j["accountID"] = reg->accountId;
  return {j};
}

// Checks run from cheap to costly: the id's form, the signature, the rate limits, the device, then
// the time. Refusals before the signature matches are signed for the empty id, later ones for the
// device. The reason is logged here, so callers pass the Refusal to refused() without logging
// again.
std::variant<GalleryService::Caller, GalleryService::Refusal> GalleryService::authenticate(const FormBody& form,
                                                                                           const char* script,
                                                                                           const std::string& client) {
  auto refusal = [&](DetailCode c, const std::string& reason, const std::string& signFor) {
    note(std::string(script) + ": refused (" + std::to_string(::code(c)) + "): " + reason);
    return Refusal{c, signFor};
  };
  const std::string* uuid = form.text("uuid");
  if (!uuid || !DeviceId::wellFormed(*uuid)) return refusal(DetailCode::kUnknownDevice, "malformed device id", "");
  const std::string* sendtime = form.text("sendtime");
  const std::string* chkKey = form.text("chkKey");
  if (!sendtime || !chkKey) return refusal(DetailCode::kBadCheckKey, "unsigned request", "");
  if (!Signature::matches(*chkKey, Signature::of(*sendtime, *uuid, config_.checkKey)))
    return refusal(DetailCode::kBadCheckKey, "check key mismatch", "");
  // Limits come before any storage work; a forger without the check key never reaches them,
  // so it cannot spend a device's tokens.
  int64_t now = clock_();
  // The address is charged before the device. A request the address limit stops takes nothing from
  // the device's bucket, while one the device limit stops has already spent a token of its
  // address.
  for (auto [limiter, key, what] : {std::tuple{&addressRequests_, ClientAddress::limitKey(client), "address"},
                                    std::tuple{&deviceRequests_, *uuid, "device"}}) {
    if (int64_t wait = limiter->take(key, now)) {
      Refusal r = refusal(DetailCode::kRateLimited,
                          std::string("requests over the limit for the ") + what + ", " + std::to_string(++limited_) +
                              " limited so far",
                          *uuid);
      r.retryAfter = wait;
      return r;
    }
  }
  auto device = findDevice(*uuid);
  if (!device) return refusal(DetailCode::kDataError, device.error(), *uuid);
  if (!device.value()) return refusal(DetailCode::kUnknownDevice, "unregistered device", *uuid);
  auto t = form.integer("sendtime", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  if (!t) return refusal(t.code(), t.reason(), *uuid);
  // sendtime is compared with UTC but may be a local time, hence the allowance on each side,
  // widened by the clock skew. Both ends are accepted. With a skew of 300 and now at 1,000,000,
  // the latest time accepted is 1,000,300 + kAheadOfUtc.
  if (t.value() < now - kBehindUtc - config_.clockSkewSeconds ||
      t.value() > now + kAheadOfUtc + config_.clockSkewSeconds)
    return refusal(DetailCode::kStaleTime, "sendtime outside every time zone", *uuid);
  return Caller{*uuid, **device};
}

GalleryService::Answer GalleryService::list(const FormBody& form, const std::string& client) {
  const char* script = "app_getDataListTiara";
  auto auth = authenticate(form, script, client);
  if (auto* r = std::get_if<Refusal>(&auth)) return refused(*r);
  const Caller& caller = std::get<Caller>(auth);
  auto perPage = form.integer("PAGEITEMCNT", 1, 6);
  if (!perPage) return {refuse(script, perPage.code(), perPage.reason(), caller.uuid)};
  auto page = form.integer("pageCnt", 1, config_.maxPage);
  if (!page) return {refuse(script, page.code(), page.reason(), caller.uuid)};
  auto mode = form.integer("selectMode", 1, 4);
  if (!mode) return {refuse(script, mode.code(), mode.reason(), caller.uuid)};

  // The shared page comes from the cache while the listing version is unchanged; the caller's
  // likes of its designs come from the page, or are read with the version. A miss reads the
  // page from the nearest known place in its order (a page past the end costs one read of the
  // kept total).
  const Store::Sort sort = static_cast<Store::Sort>(mode.value());
  const ListingCache::Key key{sort, page.value(), static_cast<int>(perPage.value())};
  const int64_t account = caller.device.accountId;
  auto entry = listings_.find(key);
  if (entry && servable(*entry, key, account)) {
    ++cacheHits_;
    // Copied out before the call below, because the order in which arguments are evaluated is not
    // fixed and entry is moved from in the same call.
    std::vector<bool> liked = *entry->likedBy(account);
    return succeedSpliced(script, caller, std::move(entry), liked);
  }
  // Both reads of one listing go to the same database, so the page and the version agree.
  Store* reads = &routing_.storeFor(account);
  // Taken before the read and handed to version_.read() afterwards together with a fresh link(),
  // so that a notice or a lost connection during the read can be noticed. That call is made only
  // for a read from the primary, since a replica's version may trail it.
  const ListingVersion::Before before = version_.before(link());
  auto state = routing_.read<Store::ViewerState>(
      reads, [&](Store& s) { return s.viewerState(account, entry ? entry->infoNos : std::vector<int64_t>{}); });
  if (!state) return {refuse(script, DetailCode::kDataError, state.error(), caller.uuid)};
  if (listener_ && reads == &store_) version_.read(before, state->version, link());
  std::vector<bool> liked = std::move(state->liked);
  // The page was too old to give unchecked, but the store's version shows it is still current, so
  // only the likes had to be read. On a miss those likes are dropped: they belong to the old
  // entry's designs, and readPage() brings its own.
  if (entry && entry->version == state->version) {
    ++cacheHits_;
    liked = entry->withOwn(account, std::move(liked));
  } else {
    ++cacheMisses_;
    auto read = readPage(key, reads, account, state->version);
    if (!read) return {refuse(script, DetailCode::kDataError, read.error(), caller.uuid)};
    entry = std::move(read->entry);
    liked = std::move(read->liked);
  }
  return succeedSpliced(script, caller, std::move(entry), liked);
}

Result<GalleryService::PageRead> GalleryService::readPage(const ListingCache::Key& key, Store*& reads, int64_t account,
                                                          int64_t version) {
  // Taken before the read, so that a write made while it runs counts as later than the page.
  const int64_t readAt = steadyMicros();
  // Page 3 of 6 has offset 12: the read starts at 11 and asks for 7 designs, the first being the
  // one before the page. Page 1 starts at 0, asks for 6 and has none before it.
  const int64_t offset = (key.page - 1) * key.perPage;
  // The design before the page comes with it (ListingCache::Entry::before), and who liked
  // the page, to be kept while few enough; not for replica reads, which are never answered
  // without a read.
  const int64_t readFrom = offset > 0 ? offset - 1 : 0;
  const auto from = listings_.resumeFor(key.sort, readFrom, version);
  const size_t likersUpTo = routing_.replica() ? 0 : kMaxKeptLikers;
  auto result = routing_.read<Store::Page>(reads, [&](Store& s) {
    return s.listFrom(key.sort, readFrom, key.perPage + static_cast<int>(offset - readFrom), account, from, likersUpTo);
  });
  if (!result) return Error{result.error()};
  std::optional<Store::SortKey> before;
  // The extra design and its likers are both taken off, so the lists stay in step. A page just
  // past the end may be left empty here yet still have `before`; if nothing came back there is
  // nothing to take off.
  if (offset > readFrom && !result->designs.empty()) {
    before = result->designs.front().key;
    result->designs.erase(result->designs.begin());
    if (result->likers && !result->likers->of.empty()) result->likers->of.erase(result->likers->of.begin());
  }
  // Remembers where the next page begins, so that a later read can resume from this key rather
  // than count from the start. A full page 3 of 6 notes place 18 with the key of its last design.
  if (!result->designs.empty())
    listings_.notePlace(key.sort, offset + static_cast<int64_t>(result->designs.size()), result->designs.back().key,
                        result->version);
  PageRead read;
  // Served from what was read, even if a newer page of the same key was kept meanwhile.
  read.entry = ListReply::encode(result.value(), readAt, result->likers ? &*result->likers : nullptr, before);
  // Likes put into the kept page after this read began are not in it: carried over, so that a
  // count once shown is never taken back, to the caller either.
  std::shared_ptr<const ListingCache::Entry> carried;
  const auto keptNow = listings_.putRead(key, read.entry, [&](const ListingCache::Entry& kept) {
    return carried = withLikersOf(*read.entry, kept, kMaxKeptLikers);
  });
  // The caller gets the merged page only if that is the one the cache kept. If it kept another
  // entry, the caller is answered from this read.
  if (carried && keptNow == carried) read.entry = carried;
  for (const auto& l : result->designs) read.liked.push_back(l.likedByViewer);
  read.liked = read.entry->withOwn(account, std::move(read.liked));
  return read;
}

// Reads the page again for the cache alone: account 0 stands for no viewer, the returned likes are
// dropped, and a failure is only noted. Returns whether the pool took the job, which servable()
// passes on. The job uses `this`, so it must not outlive the service.
bool GalleryService::refreshLater(const ListingCache::Key& key) {
  return refreshes_->submit(
      [this, key] {
        Store* reads = &store_;
        if (auto read = readPage(key, reads, 0, cheapVersion().value_or(-1)); !read)
          note("listing: reading a page again: " + read.error());
      },
      [] {});
}

// The listing answered without database work, or nothing, in which case GalleryServer leaves the
// request to list(). Unknown devices and bad fields give nothing too, so that list() refuses and
// logs them once.
std::optional<GalleryService::Answer> GalleryService::listFromMemory(const FormBody& form, const std::string& client) {
  const std::string* uuid = form.text("uuid");
  if (!uuid) return std::nullopt;
  int64_t account = 0;
  {
    std::shared_lock lock(devicesMutex_);
    auto it = usedDevices_.find(*uuid);
    if (it == usedDevices_.end()) return std::nullopt;
    account = it->second.accountId;
  }
  auto perPage = form.integer("PAGEITEMCNT", 1, 6);
  auto page = form.integer("pageCnt", 1, config_.maxPage);
  auto mode = form.integer("selectMode", 1, 4);
  if (!perPage || !page || !mode) return std::nullopt;
  const ListingCache::Key key{static_cast<Store::Sort>(mode.value()), page.value(), static_cast<int>(perPage.value())};
  auto entry = listings_.find(key);
  // Decided before the caller is authenticated, so that a request left to list() takes its
  // rate-limit tokens once; the device's account is the one authenticate() finds.
  if (!entry || !servable(*entry, key, account)) return std::nullopt;
  const char* script = "app_getDataListTiara";
  // From here the answer is final, even a refusal: the rate-limit tokens are spent, and passing
  // the request on to list() would charge it twice.
  auto auth = authenticate(form, script, client);
  if (auto* r = std::get_if<Refusal>(&auth)) return refused(*r);
  ++cacheHits_;
  const std::vector<bool> liked = *entry->likedBy(account);
  return succeedSpliced(script, std::get<Caller>(auth), std::move(entry), liked);
}

// Builds a page of one design so that the reply has the shape of a listing. A number with no
// listed design gives an empty page and a success, not an error. It reads the primary directly and
// its page is not put in the cache, which is why it can be encoded with a read time of 0.
GalleryService::Answer GalleryService::item(const FormBody& form, const std::string& client) {
  const char* script = "app_getDataItemTiara";
  auto auth = authenticate(form, script, client);
  if (auto* r = std::get_if<Refusal>(&auth)) return refused(*r);
  const Caller& caller = std::get<Caller>(auth);
  auto infoNo = form.integer("infoNo", 1, std::numeric_limits<int64_t>::max());
  if (!infoNo) return {refuse(script, infoNo.code(), infoNo.reason(), caller.uuid)};
  auto found = store_.findListed(infoNo.value());
  if (!found) return {refuse(script, DetailCode::kDataError, found.error(), caller.uuid)};
  Store::Page page;
  std::vector<bool> liked;
  if (found.value()) {
    auto state = store_.viewerState(caller.device.accountId, {infoNo.value()});
    if (!state) return {refuse(script, DetailCode::kDataError, state.error(), caller.uuid)};
    page.total = 1;
    page.version = found.value()->version;
    page.designs.push_back(std::move(found.value()->entry));
    liked = std::move(state->liked);
  }
  auto encoded = ListReply::encode(page, 0);
  liked = encoded->withOwn(caller.device.accountId, std::move(liked));
  return succeedSpliced(script, caller, std::move(encoded), liked);
}

// The common course of like, report and download: `op` does the store work with the account and
// the design's number, and `what` tells listings_ which kind of change it was.
GalleryService::Answer GalleryService::action(const FormBody& form, const char* script, const std::string& client,
                                              ListingCache::Wrote what,
                                              const std::function<Result<Store::Action>(int64_t, int64_t)>& op) {
  auto auth = authenticate(form, script, client);
  if (auto* r = std::get_if<Refusal>(&auth)) return refused(*r);
  const Caller& caller = std::get<Caller>(auth);
  auto infoNo = form.integer("infoNo", 1, std::numeric_limits<int64_t>::max());
  if (!infoNo) return {refuse(script, infoNo.code(), infoNo.reason(), caller.uuid)};
  auto done = op(caller.device.accountId, infoNo.value());
  if (!done) return {refuse(script, DetailCode::kDataError, done.error(), caller.uuid)};
  // Kept pages are touched only when the store counted the action. A repeated or uncounted one
  // leaves the version alone, so it cannot force pages to be read again.
  if (done.value() == Store::Action::kCounted) {
    version_.wrote();
    if (what == ListingCache::Wrote::kLike) showLike(caller.device.accountId, infoNo.value());
    wrote(caller.device.accountId, what, infoNo.value());
  }
  if (done.value() == Store::Action::kNoSuchDesign)
    return {refuse(script, DetailCode::kUnknownDesign, "no listed design with that number", caller.uuid)};
  // Answered as a success: the app has nothing to show for it, and a Sybil learns nothing.
  if (done.value() == Store::Action::kNotCounted)
    note(std::string(script) + ": not counted (own design or new device)");
  return succeed(script, caller);
}

GalleryService::Answer GalleryService::like(const FormBody& form, const std::string& client) {
  return action(form, "app_updataGoodItemTiara", client, ListingCache::Wrote::kLike,
                [&](int64_t a, int64_t d) { return store_.like(a, d); });
}

GalleryService::Answer GalleryService::report(const FormBody& form, const std::string& client) {
  // A report may hide the design, which moves every order.
  return action(form, "app_updataTuuhouItemTiara", client, ListingCache::Wrote::kAnything, [&](int64_t a, int64_t d) {
    // The store gets a cutoff in Unix seconds, not an age: with a minimum of 86,400 seconds at
    // 1,000,000 it is 913,600.
    return store_.report(a, d, config_.reportThreshold, clock_() - config_.reportMinAgeSeconds);
  });
}

GalleryService::Answer GalleryService::download(const FormBody& form, const std::string& client) {
  return action(form, "app_updataDLItemTiara", client, ListingCache::Wrote::kCounts,
                [&](int64_t a, int64_t d) { return store_.download(a, d); });
}

// The design and its remix source are checked before the store is asked, so a bad form does not
// reach it. The store itself decides whether the upload interval has passed, and `accepted`
// carries its answer.
GalleryService::Answer GalleryService::upload(const FormBody& form, const std::string& client) {
  const char* script = "app_updataTiaraData";
  auto auth = authenticate(form, script, client);
  if (auto* r = std::get_if<Refusal>(&auth)) return refused(*r);
  const Caller& caller = std::get<Caller>(auth);
  auto design = DesignForm::read(form, catalogue_);
  if (!design) return {refuse(script, design.code(), design.reason(), caller.uuid)};
  auto source = DesignForm::remixSource(form);
  if (!source) return {refuse(script, source.code(), source.reason(), caller.uuid)};
  auto stored =
      store_.upload(caller.device.accountId, design.value(), clock_(), config_.uploadIntervalSeconds, source.value());
  if (!stored) return {refuse(script, DetailCode::kDataError, stored.error(), caller.uuid)};
  if (!stored->accepted) return {refuse(script, DetailCode::kUploadTooSoon, "upload within the interval", caller.uuid)};
  version_.wrote();
  // One reading serves all three calls. moved() marks first pages older than this as out of date,
  // and showUpload() stamps the pages it edits with the same time, so servable() sees that they
  // already show the move. With separate readings an edited page could look older than its own
  // upload.
  const int64_t now = steadyMicros();
  listings_.moved(Store::Sort::kNewest, now);  // the new design is first there
  showUpload(caller.device.accountId, stored.value(), design.value(), now);
  listings_.uploaded(caller.device.accountId, now, stored->infoNo, stored->trend);
  // Called directly instead of through wrote(), because uploaded() has already told listings_,
  // with the design's number and trend.
  routing_.wrote(caller.device.accountId);
  return succeed(script, caller);
}
