#pragma once
// The gallery over HTTP: POST /tiara/<script>.php with a form body, JSON replies (gzip when
// asked), HTTP 429 with Retry-After for a rate-limited request, the signed 413 reply for a body
// over the limit; and the gallery's web pages, GET /gallery and GET /d/<id> (WebGallery). Connections, deadlines and
// limits are HttpServer's. stop() lets the requests being handled finish.
//
// For search engines, /robots.txt and the sitemap (SiteMap).
//
// For operators, the moderation console under /admin (Console), and GET routes that win over the
// browser app's files: /healthz (the process
// answers), /readyz (each database answers: 200 while the primary does, 503 otherwise, with a
// JSON body saying which database is in what state to the clients in metricsFrom, and only
// {"ready": ...} to the rest) and /metrics (Prometheus text; only for the clients in
// metricsFrom, 404 for the rest). Every GET route answers HEAD too (HttpServer).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Result.h"
#include "server/console/Console.h"
#include "server/http/AccessLog.h"
#include "server/http/HttpServer.h"
#include "server/operations/ServerMetrics.h"
#include "server/pages/SiteMap.h"
#include "server/pages/WebGallery.h"
#include "server/room/RoomRegistry.h"
#include "server/service/GalleryService.h"

class DesignPictures;
class StaticSite;

class GalleryServer {
 public:
  GalleryServer(const ServerConfig& config, GalleryService& service, AccessLog& log);

  // Serves the browser app at "/" besides the gallery's scripts (GET and HEAD only). The site
  // must outlive the server. Call before run().
  void serveSite(const StaticSite& site);
  // Serves the drawings of designs under /d/ (GET); they win over the site's "/". The pictures
  // must outlive the server. Call before run().
  void servePictures(DesignPictures& pictures);
  // Binds "host:port" (port 0 picks a free one) and returns the bound port. Without a public
  // origin in the settings, the web pages link to this address.
  Result<int> bind(const std::string& listen);
  // Serves until stop(); returns once the requests being handled are answered. Meanwhile the
  // unused devices are removed at the start and every kDevicePurgeSeconds, on a thread of
  // their own, so no request waits for it.
  void run();
  static constexpr int kDevicePurgeSeconds = 3600;
  void stop();

  // The HTTP layer, for adding routes before run().
  HttpServer& http() { return http_; }
  WebGallery& web() { return *web_; }
  RoomRegistry& rooms() { return *rooms_; }

 private:
  void installRooms();

  const ServerConfig& config_;
  GalleryService& service_;
  std::unique_ptr<WebGallery> web_;   // before http_: its handlers use it until http_ is gone
  std::unique_ptr<SiteMap> siteMap_;  // as web_
  DesignPictures* pictures_ = nullptr;
  // Rooms of people designing together: POST /room/new and the WebSocket GET /room/CODE/ws.
  // Before http_, as web_.
  std::unique_ptr<RoomRegistry> rooms_;
  Console console_;
  ServerMetrics metrics_;
  std::mutex purgeMutex_;
  std::condition_variable purgeWake_;
  bool serving_ = false;  // guarded by purgeMutex_
  HttpServer http_;
};
