#pragma once
// The drawings of posted designs over HTTP:
//   GET /d/<id>.svg            the design's frame as SVG, transparent
//   GET /d/<id>.png            a 1200 x 630 link preview: the frame fitted in, centred, on the
//                              server's own light ground
//   GET /d/<id>.png?size=app   the frame at the app's canvas size (1500 x 1100), transparent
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
// for that drawing (a link pasted into a chat brings several previewers at once). Drawing runs
// on the handler thread that asked, at most `renders` at a time; a request that finds no free
// place within `renderWait` answers 503 with Retry-After, so a burst of cold pictures cannot
// take every core.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <utility>

#include "server/http/HttpServer.h"
#include "server/picture/ArtLibrary.h"
#include "server/picture/Drawing.h"
#include "server/picture/PictureCache.h"
#include "server/picture/SvgRaster.h"
#include "server/store/Store.h"

class DesignPictures {
 public:
  struct Options {
    size_t cacheBytes = size_t(64) << 20;
    int renders = 0;  // drawings at once; 0 picks half the cores (at least one)
    std::chrono::milliseconds renderWait{3000};
  };
  static constexpr int kPreviewWidth = 1200, kPreviewHeight = 630;
  static constexpr SvgRaster::Ground kPreviewGround{0xF7, 0xF3, 0xEE};  // warm ivory
  static constexpr const char* kCacheControl = "public, max-age=300";

  DesignPictures(Store& store, ArtLibrary art, Options options);
  // The listing version when it is known without a read (nullopt: look the design up); set
  // before serving.
  using VersionNow = std::function<std::optional<int64_t>()>;
  void followVersion(VersionNow versionNow) { versionNow_ = std::move(versionNow); }

  // The reply to a GET of a picture path; nullopt when the path is not one (so that other pages
  // under /d/ can answer it).
  std::optional<HttpReply> answer(const HttpRequest& req);
  // Whether answer() would reply from memory alone (a kept picture or a 304, its design
  // unchanged since it was looked up), so that it may run on an I/O thread. Changes nothing.
  bool answersFromMemory(const HttpRequest& req);

  // A stored design as the app would draw it.
  static Drawing drawingOf(const Design& design);
  // Its SVG frame, drawn now and not kept (the moderation console shows hidden designs with it).
  std::string svg(const Design& design) const;

  // Pictures drawn so far (cache misses that rendered); for tests and benchmarks.
  int64_t rendered() const { return rendered_.load(); }
  PictureCache& cache() { return cache_; }

 private:
  enum class Kind { kSvg, kPreview, kAppSize };
  struct Asked {
    int64_t infoNo;
    Kind kind;
  };
  static std::optional<Asked> asked(const HttpRequest& req);
  HttpReply picture(Asked a, const HttpRequest& req);
  // The reply from the picture cache or a 304, for a design of tag `tag`; nullopt when the
  // picture is not kept.
  std::optional<HttpReply> kept(Asked a, const std::string& tag, const HttpRequest& req);
  static HttpReply reply(Asked a, const std::string& tag, std::shared_ptr<const std::string> bytes, bool gzip);
  // `r` with the picture's ETag and Cache-Control.
  static HttpReply tagged(HttpReply r, const std::string& tag);
  static std::string keyOf(Asked a, bool gzip);
  // The tag remembered for the design, if the listing version is still the one it was read at.
  std::optional<std::string> currentTag(Asked a);
  void remember(Asked a, int64_t version, const std::string& tag);
  std::string tagOf(const Design& design, Kind kind) const;
  // The PNG for `key` at `tag`: from the cache, from a drawing under way, or drawn now; null
  // when no place to draw came free in time or the drawing failed.
  std::shared_ptr<const std::string> png(const std::string& key, const std::string& tag, const Design& design,
                                         Kind kind);
  std::shared_ptr<const std::string> draw(const Design& design, Kind kind);

  Store& store_;
  ArtLibrary art_;
  PictureCache cache_;
  std::counting_semaphore<> slots_;
  std::chrono::milliseconds renderWait_;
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
};
