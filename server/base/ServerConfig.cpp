#include "server/base/ServerConfig.h"

#include <algorithm>
#include <regex>
#include <thread>

#include "platform/core/Json.h"
#include "platform/core/ReadFile.h"
#include "platform/core/Settings.h"

// The app and the server read one settings file: the check key must be the same in both.
Result<std::string> ServerConfig::defaultPath() { return Settings::defaultPath(); }
std::string ServerConfig::defaultDb() { return "sqlite:server-data/lumitrove.db"; }

Result<ServerConfig> ServerConfig::load(const std::string& path) {
  return loadJson(path, "the settings file", &ServerConfig::parse);
}

namespace {
template <class T>
Status readInt(const Json& section, const char* key, T& out, int64_t lo, int64_t hi) {
  if (!section.contains(key)) return Status::success();
  const Json& v = section[key];
  if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
    return Error{std::string("\"server.") + key + "\" must be an integer from " + std::to_string(lo) + " to " +
                 std::to_string(hi)};
  out = static_cast<T>(v.get<int64_t>());
  return Status::success();
}
Status readText(const Json& section, const char* key, std::string& out) {
  if (!section.contains(key)) return Status::success();
  if (!section[key].is_string()) return Error{std::string("\"server.") + key + "\" must be a text"};
  out = section[key].get<std::string>();
  return Status::success();
}
Status readTextList(const Json& section, const char* key, std::vector<std::string>& out) {
  if (!section.contains(key)) return Status::success();
  const Json& v = section[key];
  bool texts = v.is_array();
  for (const auto& e : texts ? v : Json::array()) texts = texts && e.is_string();
  if (!texts) return Error{std::string("\"server.") + key + "\" must be a list of texts"};
  out = v.get<std::vector<std::string>>();
  return Status::success();
}
// "http(s)://" then a host name, an IPv4 address or a bracketed IPv6 one, an optional port, and
// nothing else (a trailing slash aside).
bool originWellFormed(std::string origin) {
  if (!origin.empty() && origin.back() == '/') origin.pop_back();
  static const std::regex shape(
      R"(https?://([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?)");
  return std::regex_match(origin, shape);
}
}  // namespace

Result<ServerConfig> ServerConfig::parse(const std::string& text) {
  auto parsed = parseJsonObject(text, "the settings are not a JSON object");
  if (!parsed) return Error{parsed.error()};
  const Json& j = parsed.value();
  ServerConfig c;
  if (!j.contains("checkKey") || !j["checkKey"].is_string()) return Error{"\"checkKey\" is missing"};
  c.checkKey = j["checkKey"].get<std::string>();
  bool printable = true;
  for (unsigned char ch : c.checkKey) printable = printable && ch >= 0x21 && ch <= 0x7e;
  if (c.checkKey.size() != 20 || !printable) return Error{"\"checkKey\" must be 20 printable ASCII characters"};
  c.db = defaultDb();
  const Json s = j.value("server", Json::object());
  if (!s.is_object()) return Error{"\"server\" must be an object"};
  for (Status st : {readText(s, "listen", c.listen),
                    readText(s, "publicOrigin", c.publicOrigin),
                    readText(s, "db", c.db),
                    readText(s, "dbRead", c.dbRead),
                    readInt(s, "readYourWritesSeconds", c.readYourWritesSeconds, 0, 3600),
                    readText(s, "catalogue", c.catalogue),
                    readText(s, "accessLog", c.accessLog),
                    readInt(s, "reportThreshold", c.reportThreshold, 1, 1000000),
                    readInt(s, "uploadIntervalSeconds", c.uploadIntervalSeconds, 0, 86400 * 365),
                    readInt(s, "clockSkewSeconds", c.clockSkewSeconds, 0, 86400),
                    readInt(s, "maxBodyBytes", c.maxBodyBytes, 1024, 64 << 20),
                    readInt(s, "maxHeaderBytes", c.maxHeaderBytes, 1024, 1 << 20),
                    readInt(s, "requestTimeoutSeconds", c.requestTimeoutSeconds, 1, 3600),
                    readInt(s, "writeTimeoutSeconds", c.writeTimeoutSeconds, 1, 3600),
                    readInt(s, "maxPage", c.maxPage, 1, 100000000),
                    readInt(s, "threads", c.threads, 0, 1024),
                    readInt(s, "ioThreads", c.ioThreads, 0, 64),
                    readInt(s, "keepAliveSeconds", c.keepAliveSeconds, 0, 3600),
                    readInt(s, "keepAliveMaxRequests", c.keepAliveMaxRequests, 1, 1000000),
                    readInt(s, "maxConnections", c.maxConnections, 1, 1000000),
                    readInt(s, "maxConnectionsPerAddress", c.maxConnectionsPerAddress, 1, 1000000),
                    readTextList(s, "trustedProxies", c.trustedProxies),
                    readInt(s, "drainSeconds", c.drainSeconds, 0, 3600),
                    readTextList(s, "metricsFrom", c.metricsFrom),
                    readInt(s, "servers", c.servers, 1, 1000),
                    readInt(s, "registerBurst", c.registerBurst, 1, 1000000000),
                    readInt(s, "registerPerHour", c.registerPerHour, 1, 1000000000),
                    readInt(s, "addressBurst", c.addressBurst, 1, 1000000000),
                    readInt(s, "addressPerMinute", c.addressPerMinute, 1, 1000000000),
                    readInt(s, "deviceBurst", c.deviceBurst, 1, 1000000000),
                    readInt(s, "devicePerMinute", c.devicePerMinute, 1, 1000000000),
                    readInt(s, "reportMinAgeSeconds", c.reportMinAgeSeconds, 0, 86400 * 365),
                    readInt(s, "unusedDeviceSeconds", c.unusedDeviceSeconds, 3600, 86400 * 3650),
                    readTextList(s, "consoleFrom", c.consoleFrom),
                    readInt(s, "consoleIdleSeconds", c.consoleIdleSeconds, 60, 86400),
                    readInt(s, "consoleSessionSeconds", c.consoleSessionSeconds, 60, 86400 * 7),
                    readInt(s, "consoleLockAfter", c.consoleLockAfter, 1, 1000),
                    readInt(s, "consoleSignInsPerMinute", c.consoleSignInsPerMinute, 1, 1000)})
    if (!st) return Error{st.error()};
  if (!c.publicOrigin.empty() && !originWellFormed(c.publicOrigin))
    return Error{
        "\"server.publicOrigin\" must be http:// or https:// and a host with an optional port, "
        "without a path (\"https://gallery.example\")"};
  // 0 picks from the cores: an I/O thread per two (each runs an event loop of its own, and a
  // cached listing is answered there whole) and a handler per two, at least 4 since a handler
  // waits while PostgreSQL answers. The server shares its machine with nginx in front and
  // often the database: with an I/O thread per core they fight over the cores under load, and
  // measured here that cost a fifth of the throughput and tripled the 99th percentile.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (c.threads == 0) c.threads = std::max(4, cores / 2);
  if (c.ioThreads == 0) c.ioThreads = std::max(1, cores / 2);
  return c;
}
