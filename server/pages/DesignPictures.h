#pragma once
// The drawings of posted designs over HTTP:
//   GET /d/<id>.svg            the design's frame as SVG, transparent
//   GET /d/<id>.png            a 1200 x 630 link preview: the frame fitted in, centred, on the
//                              server's own light ground
//   GET /d/<id>.png?size=app   the frame at the app's canvas size (1500 x 1100), transparent
//   GET /d/<id>.png?w=<W>      the frame W pixels wide, transparent, for the web pages'
//                              pictures (W one of picturewidths::kAll)
//   GET /d/<id>.webp?w=<W>     the same as lossy WebP (its alpha exact), a fraction of the bytes
// Only listed designs are drawn: a hidden, deleted or unknown one, or a path that is not
// exactly one of these, answers 404. A request looks the design up in the store unless nothing
// in the gallery changed since it last did (below), so a design hidden by another server or by
// an operator is gone as soon as this server knows the listing moved; each reply carries an
// ETag made from what it shows (the design's parts, places and colours, the art, the picture
// kind) and answers 304 to a matching If-None-Match. Following the version, a design's tag is
// remembered with the listing version it was read at, and while the version is still that one
// (known without a read: see GalleryService::cheapVersion) a kept picture is answered without
// looking the design up; any write to the gallery makes the next request look it up again.
//
// PNGs are kept in a PictureCache under that tag, so a design whose row changed is drawn anew
// and one that did not is never drawn twice: requests for a picture that is being drawn wait
// for that drawing (a link pasted into a chat brings several previewers at once). A picture
// that is not answered from memory goes to a lane of its own (BoundedPool: `renders` threads
// behind `queue` places), never to the handler threads that serve writes and /readyz: its
// lookup and drawing run there, and a request that finds the queue full, or waits `renderWait`
// without a thread, answers 503 with Retry-After, so a burst of cold pictures can take neither
// every core nor anyone else's turn. Drawing composes the parts' kept rasters (DesignRaster).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "server/base/BoundedPool.h"
#include "server/http/HttpServer.h"
#include "server/pages/PictureWidths.h"
#include "server/picture/ArtLibrary.h"
#include "server/picture/ArtRasters.h"
#include "server/picture/Drawing.h"
#include "server/picture/PictureCache.h"
#include "server/picture/SvgRaster.h"
#include "server/store/Store.h"

class DesignPictures {
 public:
  struct Options {
    size_t cacheBytes = size_t(64) << 20;
    int renders = 0;   // drawings at once; 0 picks half the cores (at least one)
    size_t queue = 0;  // pictures waiting for a turn; 0 picks 16 per drawing thread, at least 64
    // Under the three seconds promised, leaving room for the lookup before and the reply after.
    std::chrono::milliseconds renderWait{2500};
    size_t artBytes = size_t(192) << 20;  // the parts' rasters (ArtRasters)
    // Rasterise the parts for the link preview and the cards' widths on a thread of its own
    // at start, so that the first drawings find them ready.
    bool warm = false;
  };
  static constexpr int kPreviewWidth = 1200, kPreviewHeight = 630;
  static constexpr SvgRaster::Ground kPreviewGround{0xF7, 0xF3, 0xEE};  // warm ivory
  static constexpr const char* kCacheControl = "public, max-age=300";

  DesignPictures(Store& store, ArtLibrary art, Options options);
  ~DesignPictures();
  // The listing version when it is known without a read (nullopt: look the design up); set
  // before serving.
  using VersionNow = std::function<std::optional<int64_t>()>;
  void followVersion(VersionNow versionNow) { versionNow_ = std::move(versionNow); }

  // Answers a GET of a picture path (true): looks the design up where it is called (a handler
  // thread) and answers a kept picture, a 304 or a 404 at once; a picture to draw goes to the
  // lane, and `respond` gets it, or 503 when the lane is full or the wait too long. False for
  // other paths (so that other pages under /d/ can answer them).
  bool defer(const HttpRequest& req, HttpServer::Respond& respond);
  // The answer to a picture path from memory alone, so that it may be given on an I/O thread:
  // a kept picture or a 304, its design unchanged since it was looked up; or a 503 when it
  // would be drawn and the lane is full. nullopt for any other path or picture.
  std::optional<HttpReply> fromMemory(const HttpRequest& req);

  // A stored design as the app would draw it.
  static Drawing drawingOf(const Design& design);
  // Its SVG frame, drawn now and not kept (the moderation console shows hidden designs with it).
  std::string svg(const Design& design) const;

  // Pictures drawn so far (cache misses that rendered); for tests and benchmarks.
  int64_t rendered() const { return rendered_.load(); }
  PictureCache& cache() { return cache_; }
  // The lane, for tests and benchmarks (a test may hold its threads with work of its own).
  BoundedPool& lane() { return lane_; }
  // The answer to a picture over the lane's limit.
  static HttpReply busy();

 private:
  enum class Kind { kSvg, kPreview, kAppSize, kWidth, kWebp };
  struct Asked {
    int64_t infoNo;
    Kind kind;
    int width = 0;  // kWidth, kWebp: the picture's width
  };
  static std::optional<Asked> asked(const HttpRequest& req);
  // What a request needs drawn: the design as looked up, and the tag of its picture.
  struct ToDraw {
    Asked asked;
    Design design;
    std::string tag;
    bool gzip;  // the SVG, compressed
  };
  // The reply when no drawing is needed (kept, 304, 404, the store failing), else what to draw.
  std::variant<HttpReply, ToDraw> lookUp(Asked a, const HttpRequest& req);
  HttpReply drawn(const ToDraw& job);
  // The reply from the picture cache or a 304, for a design of tag `tag`; nullopt when the
  // picture is not kept.
  std::optional<HttpReply> kept(Asked a, const std::string& tag, const HttpRequest& req);
  static HttpReply reply(Asked a, const std::string& tag, std::shared_ptr<const std::string> bytes, bool gzip);
  // `r` with the picture's ETag and Cache-Control.
  static HttpReply tagged(HttpReply r, const std::string& tag);
  static std::string keyOf(Asked a, bool gzip);
  static int rememberedKind(Asked a) { return int(a.kind) * 100000 + a.width; }
  // The tag remembered for the design, if the listing version is still the one it was read at.
  std::optional<std::string> currentTag(Asked a);
  void remember(Asked a, int64_t version, const std::string& tag);
  std::string tagOf(const Design& design, Asked a) const;
  // The PNG for `key` at `tag`: from the cache, from a drawing under way, or drawn now; null
  // when no place to draw came free in time or the drawing failed.
  std::shared_ptr<const std::string> png(const std::string& key, const std::string& tag, const Design& design, Asked a);
  std::shared_ptr<const std::string> draw(const Design& design, Asked a);

  Store& store_;
  ArtLibrary art_;
  ArtRasters rasters_;
  PictureCache cache_;
  std::atomic<int64_t> rendered_{0};
  using Drawn = std::shared_future<std::shared_ptr<const std::string>>;
  VersionNow versionNow_;
  struct Remembered {
    int64_t version;
    std::string tag;
  };
  std::shared_mutex tagsMutex_;
  std::map<std::pair<int64_t, int>, Remembered> tags_;  // bounded: cleared when full
  std::mutex drawingMutex_;
  std::map<std::string, Drawn> drawing_;  // by key and tag, while being drawn
  // Requests waiting for one picture on the lane, by key and tag: the first one's job answers
  // them all, so a crowd asking for one new picture takes one place on the lane, not one each.
  std::mutex waitingMutex_;
  std::map<std::string, std::vector<HttpServer::Respond>> waiting_;
  void answerWaiting(const std::string& flight, const HttpReply& reply);
  BoundedPool lane_;  // its threads use everything above
  std::atomic<bool> stopping_{false};
  std::thread warming_;  // last: joined first
};
