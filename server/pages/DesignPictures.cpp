#include "server/pages/DesignPictures.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/Md5.h"
#include "platform/core/TiaraFrame.h"
#include "server/base/Gzip.h"
#include "server/http/EntityTag.h"
#include "server/picture/DesignSvg.h"
#include "server/protocol/DesignPath.h"
#include "server/store/DesignBlob.h"

namespace {
// Fixed-point wire values, as the app reads them.
float fromFixed(int32_t v) { return float(v) / 100000.0f; }

int rendersFor(int asked) {
  if (asked > 0) return asked;
  return std::max(1, int(std::thread::hardware_concurrency()) / 2);
}

HttpReply bytesReply(int status, std::shared_ptr<const std::string> body, const char* type) {
  HttpReply r;
  r.status = status;
  r.contentType = type;
  r.body = std::move(body);
  return r;
}
}  // namespace

DesignPictures::DesignPictures(Store& store, ArtLibrary art, Options options)
    : store_(store),
      art_(std::move(art)),
      cache_(options.cacheBytes),
      slots_(rendersFor(options.renders)),
      renderWait_(options.renderWait) {}

Drawing DesignPictures::drawingOf(const Design& design) {
  Drawing d;
  d.baseId = design.baseId;
  d.colorType = design.baseColorType;
  for (size_t k = 0; k < 3; ++k)
    d.baseColors[k] = {fromFixed(design.baseColor(k, 0)), fromFixed(design.baseColor(k, 1)),
                       fromFixed(design.baseColor(k, 2))};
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

std::string DesignPictures::tagOf(const Design& design, Kind kind) const {
  static constexpr const char* kKinds[] = {"svg", "preview", "app"};
  // The picture depends on nothing but these; a second server with the same art agrees.
  const std::string what = std::string(kKinds[int(kind)]) + '|' + art_.digest() + '|' + std::to_string(design.baseId) +
                           '|' + std::to_string(design.baseColorType) + '|' + DesignBlob::encode(design);
  return EntityTag::quoted(std::string(kKinds[int(kind)]) + "-" + md5Hex(what));
}

std::optional<DesignPictures::Asked> DesignPictures::asked(const HttpRequest& req) {
  if (auto id = DesignPath::parse(req.path, "/d/", ".svg")) return Asked{*id, Kind::kSvg};
  if (auto id = DesignPath::parse(req.path, "/d/", ".png"))
    return Asked{*id, req.query == "size=app" ? Kind::kAppSize : Kind::kPreview};
  return std::nullopt;
}

std::optional<HttpReply> DesignPictures::answer(const HttpRequest& req) {
  if (auto a = asked(req)) return picture(*a, req);
  return std::nullopt;
}

bool DesignPictures::answersFromMemory(const HttpRequest& req) {
  auto a = asked(req);
  if (!a) return false;
  auto tag = currentTag(*a);
  return tag && kept(*a, *tag, req).has_value();
}

std::optional<std::string> DesignPictures::currentTag(Asked a) {
  if (!versionNow_) return std::nullopt;
  const auto now = versionNow_();
  if (!now) return std::nullopt;
  std::shared_lock lock(tagsMutex_);
  auto it = tags_.find({a.infoNo, int(a.kind)});
  if (it == tags_.end() || it->second.version != *now) return std::nullopt;
  return it->second.tag;
}

void DesignPictures::remember(Asked a, int64_t version, const std::string& tag) {
  if (!versionNow_) return;
  constexpr size_t kMaxRemembered = 100000;
  std::unique_lock lock(tagsMutex_);
  if (tags_.size() >= kMaxRemembered) tags_.clear();
  tags_[{a.infoNo, int(a.kind)}] = {version, tag};
}

std::string DesignPictures::keyOf(Asked a, bool gzip) {
  static constexpr const char* kSuffix[] = {".svg", ".png", ".app.png"};
  return std::to_string(a.infoNo) + kSuffix[int(a.kind)] + (a.kind == Kind::kSvg && gzip ? ".gz" : "");
}

std::optional<HttpReply> DesignPictures::kept(Asked a, const std::string& tag, const HttpRequest& req) {
  if (EntityTag::matches(req.header("If-None-Match"), tag)) return tagged(HttpReply::text(304, "", "text/plain"), tag);
  const bool gzip = a.kind == Kind::kSvg && Gzip::accepted(req.header("Accept-Encoding"));
  auto bytes = cache_.find(keyOf(a, gzip), tag);
  if (!bytes) return std::nullopt;
  return reply(a, tag, std::move(bytes), gzip);
}

HttpReply DesignPictures::reply(Asked a, const std::string& tag, std::shared_ptr<const std::string> bytes, bool gzip) {
  HttpReply r = bytesReply(200, std::move(bytes), a.kind == Kind::kSvg ? "image/svg+xml" : "image/png");
  if (a.kind == Kind::kSvg) {
    if (gzip) r.contentEncoding = "gzip";
    r.headers.emplace_back("Vary", "Accept-Encoding");
  }
  return tagged(std::move(r), tag);
}

HttpReply DesignPictures::tagged(HttpReply r, const std::string& tag) {
  r.headers.emplace_back("ETag", tag);
  r.headers.emplace_back("Cache-Control", kCacheControl);
  return r;
}

HttpReply DesignPictures::picture(Asked a, const HttpRequest& req) {
  if (auto tag = currentTag(a))
    if (auto r = kept(a, *tag, req)) return std::move(*r);
  auto found = store_.findListed(a.infoNo);
  if (!found) return HttpReply::text(503, "", "text/plain");
  if (!found.value()) return HttpReply::text(404, "", "text/plain");
  const Design& design = found.value()->entry.design;
  const std::string tag = tagOf(design, a.kind);
  remember(a, found.value()->version, tag);
  if (auto r = kept(a, tag, req)) return std::move(*r);

  // Not kept: drawn now (or composed, for the SVG) and kept.
  const bool gzip = a.kind == Kind::kSvg && Gzip::accepted(req.header("Accept-Encoding"));
  if (a.kind == Kind::kSvg) {
    // Cheap to compose; kept compressed when the client takes gzip, which shrinks it ten-fold.
    std::string svg = DesignSvg::compose(drawingOf(design), art_);
    if (gzip) {
      auto zipped = Gzip::compress(svg);
      if (!zipped) return HttpReply::text(500, "", "text/plain");
      svg = std::move(zipped.value());
    }
    auto bytes = std::make_shared<const std::string>(std::move(svg));
    cache_.put(keyOf(a, gzip), tag, bytes);
    return reply(a, tag, std::move(bytes), gzip);
  }
  auto bytes = png(keyOf(a, false), tag, design, a.kind);
  if (!bytes) {
    HttpReply busy = HttpReply::text(503, "", "text/plain");
    busy.headers.emplace_back("Retry-After", "1");
    return busy;
  }
  return reply(a, tag, std::move(bytes), false);
}

std::shared_ptr<const std::string> DesignPictures::png(const std::string& key, const std::string& tag,
                                                       const Design& design, Kind kind) {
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
  if (underWay.valid()) return underWay.get();
  // Whatever happens, the waiters get an answer and the next request may draw again.
  auto finish = [&](auto&& answer) {
    std::lock_guard lock(drawingMutex_);
    drawing_.erase(flight);
    answer();
  };
  try {
    std::shared_ptr<const std::string> bytes;
    if (slots_.try_acquire_for(renderWait_)) {
      struct Release {
        std::counting_semaphore<>& s;
        ~Release() { s.release(); }
      } release{slots_};
      bytes = draw(design, kind);
    }
    if (bytes) cache_.put(key, tag, bytes);
    finish([&] { promise.set_value(bytes); });
    return bytes;
  } catch (...) {
    finish([&] { promise.set_exception(std::current_exception()); });
    throw;
  }
}

std::shared_ptr<const std::string> DesignPictures::draw(const Design& design, Kind kind) {
  const std::string svg = DesignSvg::compose(drawingOf(design), art_);
  auto png = kind == Kind::kAppSize
                 ? SvgRaster::png(svg, int(TiaraFrame::kWidth), int(TiaraFrame::kHeight), std::nullopt)
                 : SvgRaster::png(svg, kPreviewWidth, kPreviewHeight, kPreviewGround);
  if (!png) return nullptr;
  ++rendered_;
  return std::make_shared<const std::string>(std::move(png.value()));
}

std::string DesignPictures::svg(const Design& design) const { return DesignSvg::compose(drawingOf(design), art_); }
