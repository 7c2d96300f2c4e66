#pragma once
// The data server's settings: the shared check key (top-level "checkKey") and the "server"
// section of the settings file. Every key of the section has a built-in default except the
// check key, which has none: a missing or malformed key is a load error.
#include <cstdint>
#include <string>

#include "platform/core/Result.h"

struct ServerConfig {
  std::string checkKey;  // 20 printable ASCII characters; never logged
  std::string listen = "127.0.0.1:8765";
  std::string db;  // "sqlite:PATH" or "postgresql://..."; empty means the default file
  std::string catalogue;  // parts catalogue path; empty means PartsCatalogue::defaultPath()
  std::string accessLog = "stderr";  // "stderr", "" (off) or a file path
  int reportThreshold = 5;
  int64_t uploadIntervalSeconds = 3598;
  int64_t clockSkewSeconds = 300;  // tolerated beyond the widest time-zone offsets
  int64_t maxBodyBytes = 262144;
  int readTimeoutSeconds = 10;
  int writeTimeoutSeconds = 10;
  int64_t maxPage = 100000;  // deepest listing page served; bounds the OFFSET a request can ask for
  // HTTP worker threads; also the size of the storage connection pool. A keep-alive connection
  // holds its worker until it closes, so this bounds the clients served at once.
  int threads = 32;
  int keepAliveSeconds = 5;
  int keepAliveMaxRequests = 100;

  static Result<ServerConfig> load(const std::string& path);
  static Result<ServerConfig> parse(const std::string& text);
  // The settings file next to the sources.
  static std::string defaultPath();
  // "sqlite:server-data/lumitrove.db" under the working directory.
  static std::string defaultDb();
};
