#pragma once
// The HTTP side: POST /tiara/<script>.php with a form body, JSON replies (gzip when asked), a
// body size limit enforced before the body is read, read and write time-outs, and an access
// log. stop() lets the requests in flight finish.
#include <atomic>
#include <memory>
#include <string>

#include "platform/core/Result.h"
#include "server/AccessLog.h"
#include "server/GalleryService.h"

namespace httplib {
class Server;
}

class StaticSite;

class GalleryServer {
 public:
  GalleryServer(const ServerConfig& config, GalleryService& service, AccessLog& log);
  ~GalleryServer();

  // Serves the browser app at "/" besides the gallery's scripts (GET and HEAD only). The site
  // must outlive the server. Call before run().
  void serveSite(const StaticSite& site);
  // Binds "host:port" (port 0 picks a free one) and returns the bound port.
  Result<int> bind(const std::string& listen);
  // Serves until stop(); returns once the requests in flight are done.
  void run();
  void stop();

 private:
  std::unique_ptr<httplib::Server> http_;
  std::atomic<bool> started_{false}, stopRequested_{false}, finished_{false};
};
