#pragma once
// The scripts of the gallery, apart from HTTP (the six of the app's protocol and the lookup of
// one design that a followed link uses): each takes the form body of a request and
// gives its JSON reply. Signed scripts check, in order: a well-formed device id and a matching
// check key (else the reply is signed for the empty id, so a forger learns no signature for the
// id it named), a registered device, a sendtime within every real time zone of the server's
// clock, then their own fields. A refused request changes nothing.
//
// Against cheap abuse: registrations are rate-limited per client address, signed requests per
// address and per device (a limited request gets HTTP 429 with Retry-After); a report counts
// only from a device registered reportMinAgeSeconds before and never from the design's
// uploader, nor does a like of one's own design; devices that never made a successful signed
// request are removed unusedDeviceSeconds after registering (a later registration with the
// same id brings the row back as new).
//
// With a replica (useReplica), listings read where ReadRouting sends them. With followChanges,
// a PostgreSQL announcement of a listing change raises the version the cached pages are checked
// against; losing the listening connection drops them. A cached page keeps who liked its
// designs, so a listing whose page is of the current version is answered without the
// database: on SQLite the version is read only after a commit to the file; on PostgreSQL it is
// the last announced one while the same connection listens and no write through this server
// is newer than a read (ListingVersion), so another server's write makes the pages before it
// old once its announcement arrives, and a lost connection means reading the version with
// each request until a read confirms it again.
//
// What a listing shows (see ListingCache): a device's own like or download is on its next
// listing of a page that shows the design, its report or upload on its next listing of any
// page (the places a like or a download moves a design to in the orders show within the lag,
// as anyone's do); an upload through this server is on the newest order's pages at once;
// any other write (another device's, another server's, an operator's) shows within
// listingLagMicros of its commit, counts and orders alike, because a page read that long ago
// is still served to devices that have not written since. Pages read from a replica are not.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "server/base/BoundedPool.h"
#include "server/base/Outcome.h"
#include "server/base/ServerConfig.h"
#include "server/http/RateLimiter.h"
#include "server/listing/ListingCache.h"
#include "server/listing/ListingVersion.h"
#include "server/operations/ServiceStatus.h"
#include "server/protocol/FormBody.h"
#include "server/service/ReadRouting.h"
#include "server/store/Store.h"

class ListingListener;

class GalleryService {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds
  static constexpr const char* kVersionLabel = "var.1";
  // The app's clock is local wall time: UTC-12 to UTC+14 are the widest real offsets.
  static constexpr int64_t kBehindUtc = int64_t{12} * 3600;
  static constexpr int64_t kAheadOfUtc = int64_t{14} * 3600;

  // A listing's reply as head + page->bytes + tail (see ListReply), the page shared by callers.
  struct Spliced {
    std::string head;
    std::shared_ptr<const ListingCache::Entry> page;
    std::string tail;
  };
  // What a script answers: its JSON body (or the spliced listing), and the HTTP status with
  // Retry-After for a limited one.
  // NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves are those of Json and std::string
  struct Answer {
    Json body;
    int status = 200;
    int64_t retryAfter = 0;          // seconds; sent with status 429
    std::optional<Spliced> spliced;  // set for a listing that succeeded; then body is unused
  };

  // `log` receives one line per refused or failed request: a reason, never an id or key.
  GalleryService(const ServerConfig& config, const PartsCatalogue& catalogue, Store& store, Clock clock,
                 std::function<void(const std::string&)> log);
  ~GalleryService();

  // `client` is the request's client address (see ClientAddress).
  Answer registerDevice(const FormBody& form, const std::string& client);
  Answer list(const FormBody& form, const std::string& client);
  Answer like(const FormBody& form, const std::string& client);
  Answer report(const FormBody& form, const std::string& client);
  Answer download(const FormBody& form, const std::string& client);
  Answer upload(const FormBody& form, const std::string& client);
  // One listed design by its "infoNo", in the shape of a listing page of one design ("ttlCnt"
  // and "getCnt" 1, the keys of design 0, its "chkGood0" for the caller); a hidden, deleted or
  // unknown number gives a page of none, so the app tells "not there" from a failure.
  Answer item(const FormBody& form, const std::string& client);
  // The reply to a body over the size limit, which is never read: signed for the empty id.
  Json tooLarge();

  static Clock systemClock();

  // Removes the devices registered more than unusedDeviceSeconds ago (by the service's clock)
  // that never made a signed request. Run from a timer (GalleryServer), never by a request.
  void removeUnusedDevices();

  // Whether a listing answered from the cache does no more than in-process work (SQLite), so
  // it may run on an I/O thread.
  bool quickListing() const { return store_.inProcess() && !routing_.replica(); }
  // list()'s answer when memory alone gives it (a device seen before, a cached page with its
  // likers, the version known without a read), so that it may run on an I/O thread although
  // the database is across the network; nullopt, having changed nothing, when only list()
  // can answer.
  std::optional<Answer> listFromMemory(const FormBody& form, const std::string& client);
  // The listing version when it costs no more than in-process work: SQLite's checked
  // version, or the version the change notices keep; nullopt when only a read can tell.
  std::optional<int64_t> cheapVersion();

  // How long a page read before a write of another device may still be served; 0: never.
  static constexpr int64_t kListingLagMicros = 500'000;
  // How much longer a page past the lag is still served while one caller reads it again: so
  // another device's write shows within kListingLagMicros + kRefreshMicros.
  static constexpr int64_t kRefreshMicros = 250'000;
  // Threads that read pages past their lag again.
  static constexpr int kRefreshThreads = 2;
  // Storage connections a server with `config` needs: one for each thread that may hold one
  // at a time (handler threads, I/O threads, which may answer listings, and kRefreshThreads).
  static int connectionsFor(const ServerConfig& config) { return config.threads + config.ioThreads + kRefreshThreads; }
  int64_t listingLagMicros() const { return listingLagMicros_; }
  // Tests and benchmarks that want every write on the next listing. Call before serving.
  void setListingLag(int64_t micros) { listingLagMicros_ = micros; }

  // Listings from this replica from now on (see above). Call before serving.
  void useReplica(Store& replica) { routing_.useReplica(replica); }
  // Listens for listing changes on the PostgreSQL database at `url` (the primary); nothing
  // for SQLite, whose one file has no other writers to hear of.
  void followChanges(const std::string& url);

  // The view of its state that the operators' routes report (ServiceStatus).
  ServiceState status();

  // What the gallery's web pages share with the scripts: the store, the catalogue and the
  // listing's page cache (WebGallery).
  Store& store() { return store_; }
  const Clock& clock() const { return clock_; }
  const PartsCatalogue& catalogue() const { return catalogue_; }
  ListingCache& listings() { return listings_; }

 private:
  struct Caller {
    std::string uuid;
    Store::Device device;
  };
  // A refusal before the caller is known carries the id its reply is signed for.
  struct Refusal {
    DetailCode code;
    std::string signFor;
    int64_t retryAfter = 0;  // set for a rate limit
  };

  std::variant<Caller, Refusal> authenticate(const FormBody& form, const char* script, const std::string& client);
  Json reply(DetailCode code, const std::string& uuid, Json extra = Json::object());
  Json refuse(const char* script, DetailCode code, const std::string& reason, const std::string& signFor);
  Answer refused(const Refusal& r);
  // The success reply; the first one of a device also marks it used.
  Answer succeed(const char* script, const Caller& caller, Json extra = Json::object());
  // The same for a reply spliced around a shared page: its head carries the status and the
  // signature, its tail the caller's likes of the page's designs.
  Answer succeedSpliced(const char* script, const Caller& caller, std::shared_ptr<const ListingCache::Entry> page,
                        const std::vector<bool>& liked);
  void markUsed(const char* script, const Caller& caller);
  // `what`: what a counted action changes in the listings (see ListingCache::Wrote).
  Answer action(const FormBody& form, const char* script, const std::string& client, ListingCache::Wrote what,
                const std::function<Result<Store::Action>(int64_t account, int64_t infoNo)>& op);
  void note(const std::string& line);
  // A used device never changes or goes away, so its row is kept here after the first lookup.
  Result<std::optional<Store::Device>> findDevice(const std::string& uuid);
  // `account` wrote `what` (of the design `infoNo`, for a like or a download).
  void wrote(int64_t account, ListingCache::Wrote what, int64_t infoNo);
  // A counted like shows at once on the kept app pages that show the design: its count one
  // more and the liker among its likers, so that neither the liker nor anyone else reads those
  // pages again for it. The order is left to the lag, like another device's like: a page of
  // the most-liked order may show the count before the design has moved.
  void showLike(int64_t account, int64_t infoNo);
  // An upload is put at once into the kept app pages it lands on (see ListingCache::landsOn),
  // the newest order's first page among them, with the total one more there; the pages it
  // shifts are left to the lag. `micros`: after its commit (ListingCache::moved).
  void showUpload(int64_t account, const Store::Upload& stored, const Design& design, int64_t micros);
  // Whether `entry` may be answered to `account` with no read: of the version known cheaply,
  // or read within the lag and nothing written by the account since that the page would show;
  // past the lag, while it is read again in the background (for at most kRefreshMicros more).
  bool servable(const ListingCache::Entry& entry, const ListingCache::Key& key, int64_t account);
  // Reads the page at `key` from `reads` for `account` at about `version` (for the kept
  // places) and keeps it; also gives the account's "chkGood" of its designs.
  struct PageRead {
    std::shared_ptr<const ListingCache::Entry> entry;
    std::vector<bool> liked;
  };
  Result<PageRead> readPage(const ListingCache::Key& key, Store*& reads, int64_t account, int64_t version);
  // Reads the page at `key` again on a thread of refreshes_; false when its queue is full.
  bool refreshLater(const ListingCache::Key& key);
  // The listener's state now.
  ListingVersion::Link link() const;

  // A cached page keeps who liked each design while each has at most this many likes.
  static constexpr size_t kMaxKeptLikers = 4096;

  const ServerConfig& config_;
  const PartsCatalogue& catalogue_;
  Store& store_;
  Clock clock_;
  std::function<void(const std::string&)> log_;
  RateLimiter registrations_, addressRequests_, deviceRequests_;
  std::atomic<int64_t> limited_{0};  // rate-limit refusals since start, for the log
  ListingCache listings_;
  int64_t listingLagMicros_ = kListingLagMicros;
  // Read by every request, written once per device.
  std::shared_mutex devicesMutex_;
  std::unordered_map<std::string, Store::Device> usedDevices_;  // bounded: cleared when full
  ReadRouting routing_;
  std::atomic<int64_t> cacheHits_{0}, cacheMisses_{0};
  ListingVersion version_;
  std::unique_ptr<ListingListener> listener_;
  // Pages past their lag, read again apart from the requests; last, so that its threads stop
  // before what they use goes.
  std::unique_ptr<BoundedPool> refreshes_;
};
