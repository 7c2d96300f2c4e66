#pragma once
// The data server's settings: the shared check key (top-level "checkKey") and the "server"
// section of the settings file. Every key of the section has a built-in default except the
// check key, which has none: a missing or malformed key is a load error. So is a key or a
// section that nobody reads (a misspelt one would leave its setting at the default), and each
// bad entry of a list; a load names every problem, one a line.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Result.h"

// How the access log writes a request: the combined format of web servers, or a JSON object.
enum class AccessLogFormat { kCombined, kJson };

struct ServerConfig {
  std::string checkKey;  // 20 printable ASCII characters; never logged
  std::string listen = "127.0.0.1:8765";
  // The origin the web pages' link-preview tags name ("https://gallery.example", no path);
  // empty: http:// and the address the server listens on. Never taken from a request's Host.
  std::string publicOrigin;
  std::string db;  // "sqlite:PATH" or "postgresql://..."; empty means the default file
  // A streaming replica of a PostgreSQL `db` that answers the listings; empty: none. Writes,
  // the checks that guard them and device lookups always go to `db`.
  std::string dbRead;
  // After a device's write, its listings come from `db` for this long, so that it sees its
  // own upload or like however far the replica is behind. Kept per server.
  int readYourWritesSeconds = 5;
  std::string catalogue;             // parts catalogue path; empty means PartsCatalogue::defaultPath()
  std::string accessLog = "stderr";  // "stderr", "" (off) or a file path (SIGHUP reopens it)
  AccessLogFormat accessLogFormat = AccessLogFormat::kCombined;  // "combined" or "json" in the file
  int reportThreshold = 5;
  int64_t uploadIntervalSeconds = 3598;
  int64_t clockSkewSeconds = 300;  // tolerated beyond the widest time-zone offsets
  int64_t maxBodyBytes = 262144;
  int64_t maxHeaderBytes = 8192;  // request line and header fields together; more gets 431
  // A whole request, from its first byte to the end of its body, must arrive within this; a
  // first request counts from the accept.
  int requestTimeoutSeconds = 10;
  int writeTimeoutSeconds = 10;
  int64_t maxPage = 100000;  // deepest listing page served; bounds the OFFSET a request can ask for
  // Handler threads; also the size of the storage connection pool. Connections wait for
  // their bytes on the I/O threads, so an idle or slow client holds neither. 0 in the file
  // picks from the cores (load() resolves it).
  int threads = 32;
  int ioThreads = 2;         // each with an event loop of its own; connections are dealt out to them
  int keepAliveSeconds = 5;  // how long a connection may sit idle between requests
  int keepAliveMaxRequests = 10000;
  int maxConnections = 10000;         // open connections in all; more are closed at accept
  int maxConnectionsPerAddress = 32;  // per client address; a trusted proxy is exempt
  // Peers whose X-Forwarded-For names the client; exact addresses, IPv4 or IPv6 (kept in the
  // form ClientAddress names clients by).
  std::vector<std::string> trustedProxies;
  // After SIGTERM, how long requests being handled may take to be answered before the
  // process exits without them.
  int drainSeconds = 10;
  // Clients (as ClientAddress names them) that may read GET /metrics; everyone else gets 404.
  std::vector<std::string> metricsFrom = {"127.0.0.1", "::1"};

  // Token buckets per client address (and per device for signed scripts): a bucket holds
  // up to `Burst` requests and gains `PerHour` / `PerMinute` of them back evenly. The figures
  // are for the whole gallery: with `servers` servers behind one balancer, each keeps its own
  // buckets holding 1/servers of them (rounded up), so the sum over the servers is the figure.
  int servers = 1;
  int64_t registerBurst = 20;
  int64_t registerPerHour = 20;
  int64_t addressBurst = 600;
  int64_t addressPerMinute = 600;
  int64_t deviceBurst = 120;
  int64_t devicePerMinute = 120;

  // A report counts only from a device registered at least this long before.
  int64_t reportMinAgeSeconds = 86400;
  // A device that made no signed request within this time of registering is removed.
  int64_t unusedDeviceSeconds = int64_t{30} * 86400;

  // The moderation console at /admin (see Console): the clients that may reach it, everyone
  // else gets 404; a session's idle and absolute time-outs; refused passwords in a row that lock
  // an account; sign-in attempts per client address and minute.
  std::vector<std::string> consoleFrom = {"127.0.0.1", "::1"};
  int64_t consoleIdleSeconds = 1800;
  int64_t consoleSessionSeconds = int64_t{12} * 3600;
  int64_t consoleLockAfter = 5;
  int64_t consoleSignInsPerMinute = 10;

  // Rooms (docs/ROOMS.md): a room ends this long after its last member left. A WebSocket peer
  // silent this long (pings unanswered) is closed; one that lets more than webSocketQueueBytes
  // of frames queue up for it, unread, is closed too (its app rejoins).
  int64_t roomEndSeconds = 3600;
  int webSocketIdleSeconds = 30;
  int64_t webSocketQueueBytes = int64_t{1} << 20;
  // Per address and minute, the whole gallery's figures (each server keeps 1/servers): rooms
  // made, and joins that name no open room.
  int64_t roomsPerMinute = 10;
  int64_t failedJoinsPerMinute = 10;

  static Result<ServerConfig> load(const std::string& path);
  static Result<ServerConfig> parse(const std::string& text);
  // The shipped settings file, the same one the app reads (Settings::defaultPath()).
  static Result<std::string> defaultPath();
  // "sqlite:server-data/lumitrove.db" under the working directory.
  static std::string defaultDb();
};

// The cores this process may run on: its affinity (as taskset or a container sets it), not
// every core of the machine.
int usableCores();
