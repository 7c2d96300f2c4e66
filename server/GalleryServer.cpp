#include "server/GalleryServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace {
// The access log measures from routing to the reply; both run on the same worker thread.
thread_local std::chrono::steady_clock::time_point requestStart;

void sendJson(httplib::Response& res, const Json& j) { res.set_content(j.dump(), "application/json"); }
}  // namespace

GalleryServer::GalleryServer(const ServerConfig& config, GalleryService& service, AccessLog& log)
    : http_(std::make_unique<httplib::Server>()) {
  auto& s = *http_;
  int threads = config.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_payload_max_length(static_cast<size_t>(config.maxBodyBytes));
  s.set_read_timeout(config.readTimeoutSeconds, 0);
  s.set_write_timeout(config.writeTimeoutSeconds, 0);
  s.set_keep_alive_timeout(config.keepAliveSeconds);
  s.set_keep_alive_max_count(static_cast<size_t>(config.keepAliveMaxRequests));
  // Headers and body go out in separate writes; without this, Nagle's algorithm and the
  // client's delayed ACK hold every reply back by some 40 ms.
  s.set_tcp_nodelay(true);

  s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - requestStart)
                      .count();
    log.request(req.method, req.path, res.status, res.body.size(), micros);
  });
  s.set_error_handler(httplib::Server::HandlerWithResponse([&service](const httplib::Request&, httplib::Response& res) {
    if (res.status != 413) return httplib::Server::HandlerResponse::Unhandled;
    requestStart = std::chrono::steady_clock::now();  // routing never ran
    sendJson(res, service.tooLarge());
    return httplib::Server::HandlerResponse::Handled;
  }));

  using Handler = Json (GalleryService::*)(const FormBody&);
  const std::pair<const char*, Handler> routes[] = {
      {"/tiara/app_init.php", &GalleryService::registerDevice},
      {"/tiara/app_getDataListTiara.php", &GalleryService::list},
      {"/tiara/app_updataGoodItemTiara.php", &GalleryService::like},
      {"/tiara/app_updataTuuhouItemTiara.php", &GalleryService::report},
      {"/tiara/app_updataDLItemTiara.php", &GalleryService::download},
      {"/tiara/app_updataTiaraData.php", &GalleryService::upload},
  };
  // Bodies are read through a content reader: httplib's own form reading refuses bodies over
  // 8 KiB, less than an upload of 100 jewels. The size limit still applies before the read
  // (Content-Length) and while reading (chunked bodies).
  const size_t limit = static_cast<size_t>(config.maxBodyBytes);
  for (const auto& route : routes) {
    const Handler handler = route.second;
    s.Post(route.first, [&service, handler, limit](const httplib::Request&, httplib::Response& res,
                                                   const httplib::ContentReader& content) {
      std::string body;
      bool tooLarge = false;
      bool read = content([&](const char* data, size_t n) {
        tooLarge = body.size() + n > limit;
        if (!tooLarge) body.append(data, n);
        return !tooLarge;
      });
      if (tooLarge || res.status == 413) {
        res.status = 413;
        sendJson(res, service.tooLarge());
        return;
      }
      if (!read) {
        res.status = 400;
        return;
      }
      sendJson(res, (service.*handler)(FormBody::parse(body)));
    });
  }
}

GalleryServer::~GalleryServer() = default;

Result<int> GalleryServer::bind(const std::string& listen) {
  auto colon = listen.rfind(':');
  int port = -1;
  if (colon != std::string::npos) {
    int64_t p = 0;
    if (FormBody::parseInteger(listen.substr(colon + 1), p) && p >= 0 && p <= 65535) port = static_cast<int>(p);
  }
  if (port < 0) return Error{"--listen must be ADDRESS:PORT, not \"" + listen + "\""};
  std::string host = listen.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (port == 0) {
    int bound = http_->bind_to_any_port(host);
    if (bound < 0) return Error{"cannot listen on " + listen};
    return bound;
  }
  if (!http_->bind_to_port(host, port)) return Error{"cannot listen on " + listen};
  return port;
}

void GalleryServer::run() {
  started_ = true;
  if (!stopRequested_) http_->listen_after_bind();
  finished_ = true;
}

// httplib ignores stop() before its accept loop runs, so wait for the loop (or for run() to
// have returned without one).
void GalleryServer::stop() {
  stopRequested_ = true;
  if (!started_) return;
  while (!http_->is_running() && !finished_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
}
