#include "server/service/GalleryServer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "server/base/Gzip.h"
#include "server/http/StaticSite.h"
#include "server/pages/DesignPictures.h"
#include "server/protocol/DesignPath.h"
#include "server/protocol/DeviceId.h"

namespace {
constexpr const char* kUnregistered = "This app is not registered with the gallery yet. Try again in a moment.";

// Replies shorter than this gain nothing from gzip.
constexpr size_t kGzipFrom = 256;

// A spliced listing is sent as its per-caller head and tail around the shared page bytes,
// plain or gzip; neither is copied or compressed per request (a page is compressed once, when
// the first caller that accepts gzip asks for it).
HttpReply splicedReply(const HttpRequest& req, const GalleryService::Spliced& s, bool worthGzip) {
  HttpReply reply;
  const auto& page = s.page;
  const Gzip::Segment* zipped = worthGzip && Gzip::accepted(req.header("Accept-Encoding")) ? page->gzip() : nullptr;
  if (zipped) {
    Gzip::Frame f = Gzip::frame(s.head, *zipped, s.tail);
    reply.before = std::move(f.before);
    reply.body = std::shared_ptr<const std::string>(page, &zipped->deflated);
    reply.after = std::move(f.after);
    reply.contentEncoding = "gzip";
  } else {
    reply.before = s.head;
    reply.body = std::shared_ptr<const std::string>(page, &page->bytes);
    reply.after = s.tail;
  }
  return reply;
}

HttpReply jsonReply(const HttpRequest& req, const GalleryService::Answer& answer) {
  if (const auto& s = answer.spliced)
    return splicedReply(req, *s, s->head.size() + s->page->bytes.size() + s->tail.size() >= kGzipFrom);
  HttpReply reply = HttpReply::text(answer.status, answer.body.dump());
  if (answer.status == 429) reply.headers.emplace_back("Retry-After", std::to_string(answer.retryAfter));
  if (reply.body->size() >= kGzipFrom && Gzip::accepted(req.header("Accept-Encoding"))) {
    auto zipped = Gzip::compress(*reply.body);
    if (zipped) {
      reply.body = std::make_shared<const std::string>(std::move(zipped.value()));
      reply.contentEncoding = "gzip";
    }
  }
  return reply;
}
}  // namespace

GalleryServer::GalleryServer(const ServerConfig& config, GalleryService& service, AccessLog& log)
    : config_(config),
      service_(service),
      web_(std::make_unique<WebGallery>(service.store(), service.listings(), service.catalogue(), config.maxPage,
                                        [&service] { return service.cheapVersion(); })),
      siteMap_(std::make_unique<SiteMap>(service.store(), *web_)),
      rooms_(std::make_unique<RoomRegistry>(config, service.store(), service.catalogue(), service.clock(),
                                            [&log](const std::string& line) { log.note(line); })),
      console_(config, service.store(), service.clock()),
      http_(config, log) {
  console_.install(http_);
  installRooms();
  using Script = GalleryService::Answer (GalleryService::*)(const FormBody&, const std::string&);
  const std::pair<const char*, Script> routes[] = {
      {"/tiara/app_init.php", &GalleryService::registerDevice},
      {"/tiara/app_getDataListTiara.php", &GalleryService::list},
      {"/tiara/app_updataGoodItemTiara.php", &GalleryService::like},
      {"/tiara/app_updataTuuhouItemTiara.php", &GalleryService::report},
      {"/tiara/app_updataDLItemTiara.php", &GalleryService::download},
      {"/tiara/app_updataTiaraData.php", &GalleryService::upload},
      {"/tiara/app_getDataItemTiara.php", &GalleryService::item},
  };
  for (const auto& [path, handler] : routes) {
    const bool quick = handler == &GalleryService::list && service.quickListing();
    auto run = [&service, script = handler](const HttpRequest& req) {
      return jsonReply(req, (service.*script)(FormBody::parse(req.body), req.client));
    };
    if (handler == &GalleryService::list && !quick)
      http_.route("POST", path, run, [&service](const HttpRequest& req) -> std::optional<HttpReply> {
        auto answer = service.listFromMemory(FormBody::parse(req.body), req.client);
        return answer ? std::optional(jsonReply(req, *answer)) : std::nullopt;
      });
    else http_.route("POST", path, run, quick ? HttpServer::Thread::kIo : HttpServer::Thread::kHandler);
  }
  // The web pages. Under "/d/" lie a design's page and its pictures: a kept picture is
  // answered on the I/O thread, any other goes to the pictures' own lane, and the page to a
  // handler thread.
  if (!config.publicOrigin.empty()) web_->setOrigin(config.publicOrigin);
  WebGallery& web = *web_;
  const auto gallery = [&web](const HttpRequest& req) { return web.gallery(req); };
  if (service.quickListing()) http_.route("GET", "/gallery", gallery, HttpServer::Thread::kIo);
  else http_.route("GET", "/gallery", gallery, [&web](const HttpRequest& req) { return web.galleryFromMemory(req); });
  http_.routePrefix(
      "GET", "/d/",
      [&web](const HttpRequest& req) {
        if (auto infoNo = DesignPath::parse(req.path, "/d/", "")) return web.design(req, *infoNo);
        // A picture the lane declined (not a picture path, or no pictures served).
        return web.notFound();
      },
      [this, &web](const HttpRequest& req) -> std::optional<HttpReply> {
        if (auto infoNo = DesignPath::parse(req.path, "/d/", "")) return web.designFromMemory(req, *infoNo);
        return pictures_ ? pictures_->fromMemory(req) : std::nullopt;
      },
      [this](const HttpRequest& req, HttpServer::Respond& respond) {
        return pictures_ && pictures_->defer(req, respond);
      });
  siteMap_->serve(http_);
  // A body over the limit is never read; its reply is the signed one for the empty id.
  http_.onError([&service](int status) {
    if (status == 413) return HttpReply::text(413, service.tooLarge().dump());
    return HttpReply::text(status, "");
  });

  http_.observe(
      [this](const std::string& route, int status, int64_t micros) { metrics_.observe(route, status, micros); });
  http_.route(
      "GET", "/healthz", [](const HttpRequest&) { return HttpReply::text(200, "{\"alive\":true}"); },
      HttpServer::Thread::kIo);
  // Who may see the databases' states and the metrics: they name hosts, ports and errors.
  const auto operatorClient = [&config](const HttpRequest& req) {
    return std::find(config.metricsFrom.begin(), config.metricsFrom.end(), req.client) != config.metricsFrom.end();
  };
  http_.route("GET", "/readyz", [&service, operatorClient](const HttpRequest& req) {
    bool ready = false;
    Json body = ServiceStatus::readiness(service.status(), ready);
    if (!operatorClient(req)) body = Json{{"ready", ready}};
    return HttpReply::text(ready ? 200 : 503, body.dump());
  });
  http_.route("GET", "/metrics", [this, &service, operatorClient](const HttpRequest& req) {
    if (!operatorClient(req)) return HttpReply::text(404, "");
    std::string out;
    metrics_.render(out);
    ServerMetrics::describe(out, "lumitrove_http_in_flight", "gauge", "Requests being handled now.");
    ServerMetrics::sample(out, "lumitrove_http_in_flight", "", http_.inFlight());
    ServerMetrics::describe(out, "lumitrove_http_open_connections", "gauge", "Open client connections.");
    ServerMetrics::sample(out, "lumitrove_http_open_connections", "", http_.openConnections());
    ServerMetrics::describe(out, "lumitrove_rooms_held", "gauge", "Rooms this server holds in memory.");
    ServerMetrics::sample(out, "lumitrove_rooms_held", "", static_cast<double>(rooms_->roomsHeld()));
    ServiceStatus::metrics(service.status(), out);
    return HttpReply::text(200, std::move(out), "text/plain; version=0.0.4");
  });
}

Result<int> GalleryServer::bind(const std::string& listen) {
  auto port = http_.bind(listen);
  if (port && config_.publicOrigin.empty()) web_->setOrigin(WebGallery::originFor(listen, port.value()));
  return port;
}
void GalleryServer::run() {
  {
    std::lock_guard lock(purgeMutex_);
    serving_ = true;
  }
  std::thread purge([this] {
    std::unique_lock lock(purgeMutex_);
    while (serving_) {
      lock.unlock();
      service_.removeUnusedDevices();
      rooms_->purge();
      lock.lock();
      purgeWake_.wait_for(lock, std::chrono::seconds(kDevicePurgeSeconds), [this] { return !serving_; });
    }
  });
  http_.run();
  rooms_->flush();  // the rooms' last changes, before the process goes
  {
    std::lock_guard lock(purgeMutex_);
    serving_ = false;
  }
  purgeWake_.notify_all();
  purge.join();
}
void GalleryServer::stop() { http_.stop(); }

// A room is made by a registered device; its design is checked as every edit is.
void GalleryServer::installRooms() {
  http_.routeWebSocket("/room/", [this](const HttpRequest& req, const std::shared_ptr<WebSocketPeer>& peer) {
    return rooms_->open(req, peer);
  });
  http_.route("POST", "/room/new", [this](const HttpRequest& req) {
    const FormBody form = FormBody::parse(req.body);
    auto refuse = [](DetailCode c, std::string message) {
      return HttpReply::text(200, Json{{"status", code(c)}, {"message", std::move(message)}}.dump());
    };
    const std::string* uuid = form.text("uuid");
    const std::string* design = form.text("design");
    if (!uuid || !DeviceId::wellFormed(*uuid)) return refuse(DetailCode::kUnknownDevice, kUnregistered);
    auto device = service_.store().findDevice(*uuid);
    if (!device) return refuse(DetailCode::kDataError, "The room could not be made just now. Try again in a moment.");
    if (!device.value()) return refuse(DetailCode::kUnknownDevice, kUnregistered);
    if (!design) return refuse(DetailCode::kBadField, "This design could not be shared: it was not sent.");
    RoomRegistry::Made made = rooms_->create(*design, req.client);
    if (made.code.empty())
      return refuse(made.limited ? DetailCode::kRateLimited : DetailCode::kBadField, std::move(made.message));
    return HttpReply::text(200, Json{{"status", 0}, {"code", made.code}}.dump());
  });
}

// The browser app's files at every GET path; the gallery's scripts are POST routes of their own.
void GalleryServer::serveSite(const StaticSite& site) {
  http_.routePrefix("GET", "/",
                    [&site](const HttpRequest& req) { return site.get(req.path, req.header("Accept-Encoding")); });
}

// The "/d/" route, a longer prefix than the site's "/", hands the picture paths to them.
void GalleryServer::servePictures(DesignPictures& pictures) {
  pictures_ = &pictures;
  console_.showPictures(pictures);
  pictures.followVersion([&service = service_] { return service.cheapVersion(); });
}
