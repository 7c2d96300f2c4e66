#include "server/service/GalleryServer.h"

#include <algorithm>

#include "server/base/Gzip.h"
#include "server/http/StaticSite.h"
#include "server/pages/DesignPictures.h"
#include "server/protocol/DesignPath.h"

namespace {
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
      console_(config, service.store(), service.clock()),
      http_(config, log) {
  console_.install(http_);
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
      http_.route("POST", path, run,
                  [&service](const HttpRequest& req) { return service.listFromMemory(FormBody::parse(req.body)); });
    else http_.route("POST", path, run, quick ? HttpServer::Thread::kIo : HttpServer::Thread::kHandler);
  }
  // The web pages. Under "/d/" lie a design's page and its pictures; drawing one may take a
  // while, so that prefix is answered on a handler thread.
  if (!config.publicOrigin.empty()) web_->setOrigin(config.publicOrigin);
  WebGallery& web = *web_;
  const auto gallery = [&web](const HttpRequest& req) { return web.gallery(req); };
  if (service.quickListing()) http_.route("GET", "/gallery", gallery, HttpServer::Thread::kIo);
  else http_.route("GET", "/gallery", gallery, [&web](const HttpRequest& req) { return web.galleryFromMemory(req); });
  http_.routePrefix(
      "GET", "/d/",
      [this, &web](const HttpRequest& req) {
        if (auto infoNo = DesignPath::parse(req.path, "/d/", "")) return web.design(req, *infoNo);
        if (pictures_)
          if (auto reply = pictures_->answer(req)) return std::move(*reply);
        return web.notFound();
      },
      [this, &web](const HttpRequest& req) {
        if (auto infoNo = DesignPath::parse(req.path, "/d/", "")) return web.designFromMemory(*infoNo);
        return pictures_ && pictures_->answersFromMemory(req);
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
  http_.route("GET", "/readyz", [&service](const HttpRequest&) {
    bool ready = false;
    Json body = service.readiness(ready);
    return HttpReply::text(ready ? 200 : 503, body.dump());
  });
  http_.route("GET", "/metrics", [this, &service, &config](const HttpRequest& req) {
    if (std::find(config.metricsFrom.begin(), config.metricsFrom.end(), req.client) == config.metricsFrom.end())
      return HttpReply::text(404, "");
    std::string out;
    metrics_.render(out);
    ServerMetrics::describe(out, "lumitrove_http_in_flight", "gauge", "Requests being handled now.");
    ServerMetrics::sample(out, "lumitrove_http_in_flight", "", http_.inFlight());
    ServerMetrics::describe(out, "lumitrove_http_open_connections", "gauge", "Open client connections.");
    ServerMetrics::sample(out, "lumitrove_http_open_connections", "", http_.openConnections());
    service.metrics(out);
    return HttpReply::text(200, std::move(out), "text/plain; version=0.0.4");
  });
}

Result<int> GalleryServer::bind(const std::string& listen) {
  auto port = http_.bind(listen);
  if (port && config_.publicOrigin.empty()) web_->setOrigin(WebGallery::originFor(listen, port.value()));
  return port;
}
void GalleryServer::run() { http_.run(); }
void GalleryServer::stop() { http_.stop(); }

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
