#pragma once
// The browser app's files, served from a folder (lumitrove-server --web DIR) at "/" on the
// same origin as the gallery's scripts: it maps a request path and the client's
// Accept-Encoding to a reply (SiteRoute.cpp registers it with the HTTP server).
//
// - "/" is index.html; a path with an empty, "." or ".." segment, a hidden name, a backslash
//   or a NUL byte is refused (404), and so is anything that is not a regular file inside DIR.
// - Types by file ending, application/wasm included; unknown endings are octet streams.
// - A precompressed NAME.gz beside NAME is sent instead, with Content-Encoding: gzip, when the
//   client accepts gzip (Vary: Accept-Encoding either way).
// - Names that carry a 12-digit content hash ("lumitrove.1aa978a01c0a.wasm") never change and
//   are cached for a year; everything else (index.html, the service worker, the manifest) must
//   be checked again each time.
#include <string>
#include <utility>

#include "platform/core/Result.h"
#include "server/http/HttpServer.h"

class StaticSite {
 public:
  // Fails when DIR is not a folder with an index.html.
  static Result<StaticSite> open(const std::string& dir);
  HttpReply get(const std::string& path, const std::string& acceptEncoding) const;

  static std::string contentType(const std::string& fileName);
  static bool contentHashed(const std::string& fileName);

 private:
  explicit StaticSite(std::string root) : root_(std::move(root)) {}
  std::string root_;  // canonical, without a trailing slash
};
