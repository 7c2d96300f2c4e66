#include "server/base/ServerConfig.h"

#include <arpa/inet.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <thread>

#include "platform/core/Json.h"
#include "platform/core/ReadFile.h"
#include "platform/core/Settings.h"

// The app and the server read one settings file: the check key must be the same in both.
Result<std::string> ServerConfig::defaultPath() { return Settings::defaultPath(); }
std::string ServerConfig::defaultDb() { return "sqlite:server-data/lumitrove.db"; }

Result<ServerConfig> ServerConfig::load(const std::string& path) {
  auto c = loadJson(path, "the settings file", &ServerConfig::parse);
  if (c) return c;
  // One problem a line, each naming the file.
  std::string lines = c.error();
  for (size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += path.size() + 3)
    lines.replace(at, 1, "\n" + path + ": ");
  return Error{lines};
}

namespace {
// The edits that make one key into the other, letters compared without case.
size_t distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Names each key of `section` not among `known`, with the known key nearest to it when one
// is near enough to be what was meant.
void unknownKeys(const Json& section, const std::string& prefix, const std::vector<std::string>& known,
                 const char* what, std::vector<std::string>& problems) {
  for (const auto& [key, value] : section.items()) {
    if (std::find(known.begin(), known.end(), key) != known.end()) continue;
    std::string message = "unknown ";
    message.append(what).append(" \"").append(prefix).append(key).append("\"");
    const std::string* nearest = nullptr;
    size_t best = 0;
    for (const auto& k : known)
      if (const size_t d = distance(key, k); !nearest || d < best) nearest = &k, best = d;
    if (nearest && best <= std::max<size_t>(2, nearest->size() / 3)) message += " (did you mean \"" + *nearest + "\"?)";
    problems.push_back(message);
  }
}

// An IPv4 or IPv6 address in the form the server names clients by (an IPv4-mapped IPv6
// address as IPv4); nullopt when `text` is not one.
std::optional<std::string> addressText(const std::string& text) {
  char out[INET6_ADDRSTRLEN];
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return inet_ntop(AF_INET, &v4, out, sizeof out);
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return inet_ntop(AF_INET, &v6.s6_addr[12], out, sizeof out);
  return inet_ntop(AF_INET6, &v6, out, sizeof out);
}

// Reads the keys of one section, noting every problem rather than stopping at the first, and
// the keys it was asked for: those are the section's schema.
class Section {
 public:
  Section(const Json& section, std::string prefix, std::vector<std::string>& problems)
      : s_(section), prefix_(std::move(prefix)), problems_(problems) {}

  template <class T>
  void integer(const char* key, T& out, int64_t lo, int64_t hi) {
    const Json* v = find(key);
    if (!v) return;
    if (!v->is_number_integer() || v->get<int64_t>() < lo || v->get<int64_t>() > hi)
      return problem(key, "must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = static_cast<T>(v->get<int64_t>());
  }
  void text(const char* key, std::string& out) {
    const Json* v = find(key);
    if (!v) return;
    if (!v->is_string()) return problem(key, "must be a text");
    out = v->get<std::string>();
  }
  // One of the names, kept as the value beside it.
  template <class T, size_t N>
  void choice(const char* key, T& out, const std::pair<const char*, T> (&names)[N]) {
    const Json* v = find(key);
    if (!v) return;
    std::string allowed;
    for (const auto& [n, value] : names) {
      if (v->is_string() && v->get<std::string>() == n) {
        out = value;
        return;
      }
      allowed += std::string(allowed.empty() ? "" : " or ") + "\"" + n + "\"";
    }
    problem(key, "must be " + allowed);
  }
  // A list of IP addresses, each kept in the form clients are named by; every entry that is
  // not one is a problem of its own.
  void addresses(const char* key, std::vector<std::string>& out) {
    const Json* v = find(key);
    if (!v) return;
    if (!v->is_array()) return problem(key, "must be a list of IP addresses");
    std::vector<std::string> read;
    for (const Json& e : *v) {
      auto address = e.is_string() ? addressText(e.get<std::string>()) : std::nullopt;
      if (address) read.push_back(*address);
      else problem(key, "has " + e.dump() + ", which is not an IPv4 or IPv6 address");
    }
    out = std::move(read);
  }
  void unknown() { unknownKeys(s_, prefix_, asked_, "key", problems_); }

 private:
  const Json* find(const char* key) {
    asked_.emplace_back(key);
    return s_.contains(key) ? &s_[key] : nullptr;
  }
  void problem(const char* key, const std::string& what) { problems_.push_back("\"" + prefix_ + key + "\" " + what); }
  const Json& s_;
  const std::string prefix_;
  std::vector<std::string>& problems_;
  std::vector<std::string> asked_;
};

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
  std::vector<std::string> problems;
  // The file is the app's too: its section is known, and read by the app (Settings).
  unknownKeys(j, "", {"checkKey", "app", "server"}, "section", problems);
  if (j.contains("app")) {
    if (j["app"].is_object()) unknownKeys(j["app"], "app.", Settings::appKeys(), "key", problems);
    else problems.emplace_back("\"app\" must be an object");
  }
  if (!j.contains("checkKey") || !j["checkKey"].is_string()) {
    problems.emplace_back("\"checkKey\" is missing");
  } else {
    c.checkKey = j["checkKey"].get<std::string>();
    bool printable = true;
    for (unsigned char ch : c.checkKey) printable = printable && ch >= 0x21 && ch <= 0x7e;
    if (c.checkKey.size() != 20 || !printable)
      problems.emplace_back("\"checkKey\" must be 20 printable ASCII characters");
  }
  c.db = defaultDb();
  const Json none = Json::object();
  const Json& server = j.contains("server") ? j["server"] : none;
  if (!server.is_object()) problems.emplace_back("\"server\" must be an object");
  Section s(server.is_object() ? server : none, "server.", problems);
  static const std::pair<const char*, AccessLogFormat> kFormats[] = {{"combined", AccessLogFormat::kCombined},
                                                                     {"json", AccessLogFormat::kJson}};
  s.text("listen", c.listen);
  s.text("publicOrigin", c.publicOrigin);
  s.text("db", c.db);
  s.text("dbRead", c.dbRead);
  s.integer("readYourWritesSeconds", c.readYourWritesSeconds, 0, 3600);
  s.text("catalogue", c.catalogue);
  s.text("accessLog", c.accessLog);
  s.choice("accessLogFormat", c.accessLogFormat, kFormats);
  s.integer("reportThreshold", c.reportThreshold, 1, 1000000);
  s.integer("uploadIntervalSeconds", c.uploadIntervalSeconds, 0, int64_t{86400} * 365);
  s.integer("clockSkewSeconds", c.clockSkewSeconds, 0, 86400);
  s.integer("maxBodyBytes", c.maxBodyBytes, 1024, 64 << 20);
  s.integer("maxHeaderBytes", c.maxHeaderBytes, 1024, 1 << 20);
  s.integer("requestTimeoutSeconds", c.requestTimeoutSeconds, 1, 3600);
  s.integer("writeTimeoutSeconds", c.writeTimeoutSeconds, 1, 3600);
  s.integer("maxPage", c.maxPage, 1, 100000000);
  s.integer("threads", c.threads, 0, 1024);
  s.integer("ioThreads", c.ioThreads, 0, 64);
  s.integer("keepAliveSeconds", c.keepAliveSeconds, 0, 3600);
  s.integer("keepAliveMaxRequests", c.keepAliveMaxRequests, 1, 1000000);
  s.integer("maxConnections", c.maxConnections, 1, 1000000);
  s.integer("maxConnectionsPerAddress", c.maxConnectionsPerAddress, 1, 1000000);
  s.addresses("trustedProxies", c.trustedProxies);
  s.integer("drainSeconds", c.drainSeconds, 0, 3600);
  s.addresses("metricsFrom", c.metricsFrom);
  s.integer("servers", c.servers, 1, 1000);
  s.integer("registerBurst", c.registerBurst, 1, 1000000000);
  s.integer("registerPerHour", c.registerPerHour, 1, 1000000000);
  s.integer("addressBurst", c.addressBurst, 1, 1000000000);
  s.integer("addressPerMinute", c.addressPerMinute, 1, 1000000000);
  s.integer("deviceBurst", c.deviceBurst, 1, 1000000000);
  s.integer("devicePerMinute", c.devicePerMinute, 1, 1000000000);
  s.integer("reportMinAgeSeconds", c.reportMinAgeSeconds, 0, int64_t{86400} * 365);
  s.integer("unusedDeviceSeconds", c.unusedDeviceSeconds, 3600, int64_t{86400} * 3650);
  s.addresses("consoleFrom", c.consoleFrom);
  s.integer("consoleIdleSeconds", c.consoleIdleSeconds, 60, 86400);
  s.integer("consoleSessionSeconds", c.consoleSessionSeconds, 60, int64_t{86400} * 7);
  s.integer("consoleLockAfter", c.consoleLockAfter, 1, 1000);
  s.integer("consoleSignInsPerMinute", c.consoleSignInsPerMinute, 1, 1000);
  s.integer("roomEndSeconds", c.roomEndSeconds, 1, int64_t{86400} * 7);
  s.integer("webSocketIdleSeconds", c.webSocketIdleSeconds, 2, 3600);
  s.integer("roomsPerMinute", c.roomsPerMinute, 1, 1000000);
  s.integer("failedJoinsPerMinute", c.failedJoinsPerMinute, 1, 1000000);
  s.integer("webSocketQueueBytes", c.webSocketQueueBytes, 65536, int64_t{1} << 30);
  s.unknown();
  if (!c.publicOrigin.empty() && !originWellFormed(c.publicOrigin))
    problems.emplace_back(
        "\"server.publicOrigin\" must be http:// or https:// and a host with an optional port, "
        "without a path (\"https://gallery.example\")");
  if (!problems.empty()) {
    std::string all;
    for (const auto& p : problems) all += (all.empty() ? "" : "\n") + p;
    return Error{all};
  }
  // 0 picks from the cores: an I/O thread per two (each runs an event loop of its own, and a
  // cached listing is answered there whole) and a handler per two, at least 4 since a handler
  // waits while PostgreSQL answers. The server shares its machine with nginx in front and
  // often the database: with an I/O thread per core they fight over the cores under load, and
  // measured here that cost a fifth of the throughput and tripled the 99th percentile.
  const int cores = usableCores();
  if (c.threads == 0) c.threads = std::max(4, cores / 2);
  if (c.ioThreads == 0) c.ioThreads = std::max(1, cores / 2);
  return c;
}

int usableCores() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
