/*
 * Answers requests for pictures of designs as SVG, PNG or WebP, from memory where it can. Path and
 * query become an Asked; fromMemory() tries the remembered tag and the cached bytes, while defer()
 * may read the design from the store and put a drawing on the lane. The tag, a hash of design, art
 * and kind of picture, ties the steps together: it vouches for cached bytes, answers If-None-Match
 * and names a job under way. Requests for the same picture share one job. Remembered tags, waiting
 * requests and drawings under way each have their own mutex.
 */
#include "server/pages/DesignPictures.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/Md5.h"
#include "platform/core/TiaraFrame.h"
#include "server/base/Gzip.h"
#include "server/base/ServerConfig.h"
#include "server/http/EntityTag.h"
#include "server/picture/DesignRaster.h"
#include "server/picture/DesignSvg.h"
#include "server/protocol/DesignPath.h"
#include "server/store/DesignBlob.h"

namespace {
// Fixed-point wire values, as the app reads them.
float fromFixed(int32_t v) { return float(v) / 100000.0f; }

// A little below the threads that serve everyone else: a request, a write or /readyz that
// wakes up goes before a drawing, and the drawings still get a share of busy cores.
constexpr int kLaneNice = 5;

// Half the cores the process may run on.
int rendersFor(int asked) { return asked > 0 ? asked : std::max(1, usableCores() / 2); }

// Room for the cards of several visitors' first gallery pages even on a one-thread lane: what
// waits too long is refused by the lane's time bound, so the count bounds only memory (a job
// holds one design).
size_t queueFor(int renders) { return std::max<size_t>(64, 16 * size_t(renders)); }

HttpReply bytesReply(int status, std::shared_ptr<const std::string> body, const char* type) {
  HttpReply r;
  r.status = status;
  r.contentType = type;
  r.body = std::move(body);
  return r;
}
}  // namespace

// rasters_ is built from art_, so the class must declare art_ first: members are initialised in
// declaration order. Zero for `renders` or `queue` means a computed value: 8 usable cores give 4
// renders and a queue of 64, while 6 renders give 96.
DesignPictures::DesignPictures(Store& store, ArtLibrary art, Options options)
    : store_(store),
      art_(std::move(art)),
      rasters_(art_, options.artBytes),
      cache_(options.cacheBytes),
      lane_({rendersFor(options.renders), options.queue ? options.queue : queueFor(rendersFor(options.renders)),
             options.renderWait, kLaneNice}) {
  if (!options.warm) return;
  warming_ = std::thread([this] {
    // On Linux a thread id here changes that thread alone. Ten steps down is further than the
    // lane's kLaneNice, so warming gives way to drawings someone is waiting for.
    setpriority(PRIO_PROCESS, id_t(gettid()), getpriority(PRIO_PROCESS, 0) + 10);
    std::vector<std::pair<int, int>> sizes = {{kPreviewWidth, kPreviewHeight}};
    // Same rounding as in draw(), so the sizes warmed are the sizes drawn later.
    for (int w : picturewidths::kCard)
      sizes.emplace_back(w, int(std::lround(w * TiaraFrame::kHeight / TiaraFrame::kWidth)));
    rasters_.warm(sizes, stopping_);
  });
}

// The flag goes up before the join, or the destructor could wait for the whole warm-up. The join
// itself is needed because the thread uses rasters_, and destroying a joinable std::thread ends
// the process. Without warming there is nothing to join.
DesignPictures::~DesignPictures() {
  stopping_ = true;
  if (warming_.joinable()) warming_.join();
}

Drawing DesignPictures::drawingOf(const Design& design) {
  Drawing d;
  d.baseId = design.baseId;
  d.colorType = design.baseColorType;
  for (size_t k = 0; k < 3; ++k)
    d.baseColors[k] = {fromFixed(design.baseColor(k, 0)), fromFixed(design.baseColor(k, 1)),
                       fromFixed(design.baseColor(k, 2))};
  // Positions come before scale and rotation in the drawing, unlike in the stored values. A stored
  // rotation of 4500000 becomes 45. The jewel's colour type, v[1], is not passed on.
  for (const DesignJewel& j : design.jewels) {
    const auto& v = j.values;  // itemID, colour type, scale, rotate, posX, posY, colour 1, colour 2
    d.jewels.push_back({v[0],
                        fromFixed(v[4]),
                        fromFixed(v[5]),
                        fromFixed(v[2]),
                        fromFixed(v[3]),
                        {fromFixed(v[6]), fromFixed(v[7]), fromFixed(v[8])}});
  }
  return d;
}

// kKinds is indexed by the Kind's number, so it must follow the enum's order, as must kSuffix in
// keyOf(). Anything new that comes to change a picture's bytes has to enter the hashed text, or
// old bytes would keep matching. A PNG of width 320 gets a tag starting with "w320-".
std::string DesignPictures::tagOf(const Design& design, Asked a) const {
  static constexpr const char* kKinds[] = {"svg", "preview", "app", "w", "webp"};
  const std::string kind = kKinds[int(a.kind)] + (a.width ? std::to_string(a.width) : "");
  // The picture depends on nothing but these; a second server with the same art agrees.
  const std::string what = kind + '|' + art_.digest() + '|' + std::to_string(design.baseId) + '|' +
                           std::to_string(design.baseColorType) + '|' + DesignBlob::encode(design);
  return EntityTag::quoted(kind + "-" + md5Hex(what));
}

// The query is compared whole. A PNG with an unlisted width or an extra parameter falls back to
// the preview, whereas a WebP without a listed width is no picture request at all. Listed widths
// also bound how many pictures one design can have.
std::optional<DesignPictures::Asked> DesignPictures::asked(const HttpRequest& req) {
  if (auto id = DesignPath::parse(req.path, "/d/", ".svg")) return Asked{*id, Kind::kSvg};
  if (auto id = DesignPath::parse(req.path, "/d/", ".png")) {
    if (req.query == "size=app") return Asked{*id, Kind::kAppSize};
    for (int w : picturewidths::kAll)
      if (req.query == "w=" + std::to_string(w)) return Asked{*id, Kind::kWidth, w};
    return Asked{*id, Kind::kPreview};
  }
  if (auto id = DesignPath::parse(req.path, "/d/", ".webp"))
    for (int w : picturewidths::kAll)
      if (req.query == "w=" + std::to_string(w)) return Asked{*id, Kind::kWebp, w};
  return std::nullopt;
}

HttpReply DesignPictures::busy() {
  HttpReply r = HttpReply::text(503, "", "text/plain");
  r.headers.emplace_back("Retry-After", "1");
  return r;
}

// False means the path is not a picture's and `respond` was not used. True means it has been
// answered or is queued for an answer. The lookup runs on the calling thread; only the drawing
// goes to the lane.
bool DesignPictures::defer(const HttpRequest& req, HttpServer::Respond& respond) {
  auto a = asked(req);
  if (!a) return false;
  auto looked = lookUp(*a, req);
  if (auto* r = std::get_if<HttpReply>(&looked)) {
    respond(std::move(*r));
    return true;
  }
  auto job = std::make_shared<const ToDraw>(std::move(std::get<ToDraw>(looked)));
  // The tag is part of the name, so a request for a design that has changed since starts its own
  // job instead of getting the older picture.
  const std::string flight = keyOf(job->asked, job->gzip) + ' ' + job->tag;
  {
    // The request is entered before the job is submitted, or a quick job could finish and find
    // nobody waiting. The lock ends before submit() because answerWaiting() takes the same mutex.
    std::lock_guard lock(waitingMutex_);
    auto [it, first] = waiting_.try_emplace(flight);
    it->second.push_back(respond);
    if (!first) return true;  // answered with the job already on the lane
  }
  // The lane runs exactly one of the two; either answers everyone waiting for this picture.
  if (!lane_.submit([this, job, flight] { answerWaiting(flight, drawn(*job)); },
                    [this, flight] { answerWaiting(flight, busy()); }))
    answerWaiting(flight, busy());
  return true;
}

// Taking the list and erasing the entry happen under one lock, so each waiter is answered once and
// a later request opens a new entry. A flight already answered is simply not found.
void DesignPictures::answerWaiting(const std::string& flight, const HttpReply& reply) {
  std::vector<HttpServer::Respond> waiting;
  {
    std::lock_guard lock(waitingMutex_);
    auto it = waiting_.find(flight);
    if (it == waiting_.end()) return;
    waiting = std::move(it->second);
    waiting_.erase(it);
  }
  // Called outside the lock, so a slow reply does not hold up requests for other pictures.
  for (auto& respond : waiting) respond(reply);
}

std::optional<HttpReply> DesignPictures::fromMemory(const HttpRequest& req) {
  auto a = asked(req);
  if (!a) return std::nullopt;
  if (auto tag = currentTag(*a)) return kept(*a, *tag, req);
  // A picture that would have to be drawn, with the lane full: refused here, before any
  // lookup, so a storm of them costs the handler threads nothing. One kept at an older
  // listing version is still looked up: most likely it is the same picture.
  const bool gzip = a->kind == Kind::kSvg && Gzip::accepted(req.header("Accept-Encoding"));
  if (lane_.full() && !cache_.holds(keyOf(*a, gzip))) return busy();
  return std::nullopt;
}

// A tag counts only at the listing version it was remembered for: one stored at version 7 is
// ignored once versionNow_ gives 8. Without a version source there is no shortcut and lookUp()
// reads the store.
std::optional<std::string> DesignPictures::currentTag(Asked a) {
  if (!versionNow_) return std::nullopt;
  const auto now = versionNow_();
  if (!now) return std::nullopt;
  std::shared_lock lock(tagsMutex_);
  auto it = tags_.find({a.infoNo, rememberedKind(a)});
  if (it == tags_.end() || it->second.version != *now) return std::nullopt;
  return it->second.tag;
}

// `version` must be the one read together with the design. Asking for the current version here
// could mark an old design's tag as current if a change came in between.
void DesignPictures::remember(Asked a, int64_t version, const std::string& tag) {
  if (!versionNow_) return;
  constexpr size_t kMaxRemembered = 100000;
  std::unique_lock lock(tagsMutex_);
  // Dropping everything bounds the memory simply; the price is a store lookup for each picture
  // until its tag is remembered again.
  if (tags_.size() >= kMaxRemembered) tags_.clear();
  tags_[{a.infoNo, rememberedKind(a)}] = {version, tag};
}

// Plain and compressed SVG share a tag, so the ".gz" ending keeps their bytes apart, as in
// "12.svg" and "12.svg.gz". The tag is not in the key; the cache gets it separately.
std::string DesignPictures::keyOf(Asked a, bool gzip) {
  static constexpr const char* kSuffix[] = {".svg", ".png", ".app.png", ".w", ".webp"};
  return std::to_string(a.infoNo) + kSuffix[int(a.kind)] + (a.width ? std::to_string(a.width) : "") +
         (a.kind == Kind::kSvg && gzip ? ".gz" : "");
}

std::optional<HttpReply> DesignPictures::kept(Asked a, const std::string& tag, const HttpRequest& req) {
  // Checked before the cache because a 304 needs no bytes: it works even when the picture itself
  // is no longer kept.
  if (EntityTag::matches(req.header("If-None-Match"), tag)) return tagged(HttpReply::text(304, "", "text/plain"), tag);
  const bool gzip = a.kind == Kind::kSvg && Gzip::accepted(req.header("Accept-Encoding"));
  auto bytes = cache_.find(keyOf(a, gzip), tag);
  if (!bytes) return std::nullopt;
  return reply(a, tag, std::move(bytes), gzip);
}

HttpReply DesignPictures::reply(Asked a, const std::string& tag, std::shared_ptr<const std::string> bytes, bool gzip) {
  HttpReply r = bytesReply(200, std::move(bytes),
                           a.kind == Kind::kSvg    ? "image/svg+xml"
                           : a.kind == Kind::kWebp ? "image/webp"
                                                   : "image/png");
  if (a.kind == Kind::kSvg) {
    if (gzip) r.contentEncoding = "gzip";
    // Set on uncompressed SVG replies too, so a shared cache does not hand one encoding to a
    // client that asked for the other.
    r.headers.emplace_back("Vary", "Accept-Encoding");
  }
  return tagged(std::move(r), tag);
}

HttpReply DesignPictures::tagged(HttpReply r, const std::string& tag) {
  r.headers.emplace_back("ETag", tag);
  r.headers.emplace_back("Cache-Control", kCacheControl);
  return r;
}

// Tries the remembered tag first, then reads the store and tries again with a freshly computed
// tag; only then is there something to draw. A failed read gives 503, a design that is not listed
// 404.
std::variant<HttpReply, DesignPictures::ToDraw> DesignPictures::lookUp(Asked a, const HttpRequest& req) {
  if (auto tag = currentTag(a))
    if (auto r = kept(a, *tag, req)) return std::move(*r);
  auto found = store_.findListed(a.infoNo);
  if (!found) return HttpReply::text(503, "", "text/plain");
  if (!found.value()) return HttpReply::text(404, "", "text/plain");
  ToDraw job{a, std::move(found.value()->entry.design), "",
             a.kind == Kind::kSvg && Gzip::accepted(req.header("Accept-Encoding"))};
  job.tag = tagOf(job.design, a);
  remember(a, found.value()->version, job.tag);
  // Pays off when the listing version moved but this design did not: the same content hashes to
  // the same tag, so the bytes kept earlier still serve.
  if (auto r = kept(a, job.tag, req)) return std::move(*r);
  return job;
}

// Runs on the lane. A failed drawing or compression becomes a 500 and is not cached, so a later
// request tries again. SVG is cached here, the other formats inside png().
HttpReply DesignPictures::drawn(const ToDraw& job) {
  const Asked a = job.asked;
  if (a.kind == Kind::kSvg) {
    // Kept compressed when the client takes gzip, which shrinks it ten-fold.
    std::string svg = DesignSvg::compose(drawingOf(job.design), art_);
    if (job.gzip) {
      auto zipped = Gzip::compress(svg);
      if (!zipped) return HttpReply::text(500, "", "text/plain");
      svg = std::move(zipped.value());
    }
    auto bytes = std::make_shared<const std::string>(std::move(svg));
    cache_.put(keyOf(a, job.gzip), job.tag, bytes);
    return reply(a, job.tag, std::move(bytes), job.gzip);
  }
  auto bytes = png(keyOf(a, false), job.tag, job.design, a);
  if (!bytes) return HttpReply::text(500, "", "text/plain");
  return reply(a, job.tag, std::move(bytes), false);
}

// The first caller for a key and tag draws; others arriving meanwhile block on its future and get
// the same bytes, null or exception. The cache is asked again under the lock, since a drawing may
// have finished after the first look.
std::shared_ptr<const std::string> DesignPictures::png(const std::string& key, const std::string& tag,
                                                       const Design& design, Asked a) {
  if (auto hit = cache_.find(key, tag)) return hit;
  const std::string flight = key + ' ' + tag;
  std::promise<std::shared_ptr<const std::string>> promise;
  Drawn underWay;
  {
    std::lock_guard lock(drawingMutex_);
    if (auto it = drawing_.find(flight); it != drawing_.end()) underWay = it->second;
    else if (auto hit = cache_.find(key, tag)) return hit;  // kept since the lookup above
    else drawing_.emplace(flight, promise.get_future().share());
  }
  // Waited for outside the lock: the drawing thread needs drawingMutex_ to finish, so waiting
  // while holding it would deadlock.
  if (underWay.valid()) return underWay.get();
  // Whatever happens, the waiters get an answer and the next request may draw again.
  auto finish = [&](auto&& answer) {
    std::lock_guard lock(drawingMutex_);
    drawing_.erase(flight);
    answer();
  };
  try {
    std::shared_ptr<const std::string> bytes = draw(design, a);
    // Cached before the entry is erased, so a caller in between finds either the drawing under way
    // or its bytes. In the other order the picture could be drawn twice.
    if (bytes) cache_.put(key, tag, bytes);
    finish([&] { promise.set_value(bytes); });
    return bytes;
  } catch (...) {
    finish([&] { promise.set_exception(std::current_exception()); });
    throw;
  }
}

std::shared_ptr<const std::string> DesignPictures::draw(const Design& design, Asked a) {
  const Drawing drawing = drawingOf(design);
  // Used only by the two kinds that carry a width; the preview and the app size have fixed
  // measures. Of the four, only the preview is given a ground.
  const int height = int(std::lround(a.width * TiaraFrame::kHeight / TiaraFrame::kWidth));
  auto png =
      a.kind == Kind::kPreview ? DesignRaster::png(drawing, rasters_, kPreviewWidth, kPreviewHeight, kPreviewGround)
      : a.kind == Kind::kWidth ? DesignRaster::png(drawing, rasters_, a.width, height, std::nullopt)
      : a.kind == Kind::kWebp
          ? DesignRaster::encoded(DesignRaster::Format::kWebp, drawing, rasters_, a.width, height, std::nullopt)
          : DesignRaster::png(drawing, rasters_, int(TiaraFrame::kWidth), int(TiaraFrame::kHeight), std::nullopt);
  // Null travels through png() to drawn(), which answers 500. The counter below thus covers
  // finished drawings only.
  if (!png) return nullptr;
  ++rendered_;
  return std::make_shared<const std::string>(std::move(png.value()));
}

// Composes anew on each call, without cache, tag or compression.
std::string DesignPictures::svg(const Design& design) const { return DesignSvg::compose(drawingOf(design), art_); }
