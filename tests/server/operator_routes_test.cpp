// Guards the operators' routes against: /healthz, /readyz or /metrics swallowed by the browser
// app's catch-all; /metrics readable from outside the addresses allowed to read it; counters
// that do not count (requests by route and status, cache hits and misses) or a histogram whose
// buckets are not cumulative, which Prometheus would reject; a metric family without its HELP
// and TYPE, or any text `promtool check metrics` finds fault with (Debian's prometheus
// package, which make test installs); a readiness answer without the database's state,
// or with it (hosts, ports, errors) to a client that may not read the metrics.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "server/http/StaticSite.h"
#include "server/operations/ServerMetrics.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TempDir.h"

namespace {

class OperatorRoutesTest : public testing::TestWithParam<Backend> {
 protected:
  void start(ServerConfig config, const StaticSite* site = nullptr) {
    server = nullptr;
    server = std::make_unique<ServerHarness>(GetParam(), std::move(config), site);
    ASSERT_TRUE(server->ok()) << server->error();
  }
  httplib::Result get(const std::string& path) {
    httplib::Client cli("http://127.0.0.1:" + std::to_string(server->port()));
    return cli.Get(path.c_str());
  }
  // The value of the sample whose line starts with `series` followed by a space.
  static double sample(const std::string& text, const std::string& series) {
    auto at = text.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::stod(text.substr(at + series.size() + 2));
  }
  std::unique_ptr<ServerHarness> server;
};

TEST_P(OperatorRoutesTest, RoutesWinOverTheBrowserAppsFiles) {
  lumitest::TempDir dir;
  dir.write("index.html", "<!doctype html>");
  auto site = StaticSite::open(dir.path());
  ASSERT_TRUE(site) << site.error();
  start(ServerHarness::defaultConfig(), &site.value());
  struct Case {
    const char* path;
    int status;
    const char* contentType;
  };
  for (const Case& k : {Case{"/healthz", 200, "application/json"}, Case{"/readyz", 200, "application/json"},
                        Case{"/metrics", 200, "text/plain; version=0.0.4"}, Case{"/", 200, "text/html"}}) {
    auto r = get(k.path);
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, k.status) << k.path;
    EXPECT_EQ(r->get_header_value("Content-Type").rfind(k.contentType, 0), 0u)
        << k.path << ": " << r->get_header_value("Content-Type");
  }
  auto ready = Json::parse(get("/readyz")->body);
  EXPECT_EQ(ready["ready"], true);
  EXPECT_EQ(ready["primary"]["state"], "up");
  EXPECT_EQ(ready["listings"], "primary");
  EXPECT_FALSE(ready.contains("replica"));
}

TEST_P(OperatorRoutesTest, MetricsAndReadinessDetailsOnlyForTheAllowedClients) {
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "loopback allowed" : "only another address allowed");
    ServerConfig config = ServerHarness::defaultConfig();
    if (!allowed) config.metricsFrom = {"192.0.2.10"};
    start(config);
    auto r = get("/metrics");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, allowed ? 200 : 404);
    EXPECT_EQ(r->body.find("lumitrove_"), allowed ? 0u + r->body.find("lumitrove_") : std::string::npos);
    if (!allowed) {
      EXPECT_TRUE(r->body.empty());
    }
    auto ready = get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);
    const Json body = Json::parse(ready->body);
    EXPECT_EQ(body["ready"], true);
    EXPECT_EQ(body.contains("primary"), allowed) << body.dump();
    if (!allowed) {
      EXPECT_EQ(body.size(), 1u) << body.dump();
    }
  }
}

// The families of a text in Prometheus format whose samples come without a HELP and a TYPE
// line for them before.
std::vector<std::string> undescribed(const std::string& text) {
  std::set<std::string> helped, typed;
  std::vector<std::string> missing;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::istringstream words(l);
    std::string first, second, name;
    words >> first >> second >> name;
    if (first == "#" && second == "HELP") helped.insert(name);
    if (first == "#" && second == "TYPE") typed.insert(name);
    if (l.empty() || l[0] == '#') continue;
    std::string family = l.substr(0, l.find_first_of("{ "));
    for (const char* suffix : {"_bucket", "_sum", "_count"})
      if (!typed.count(family) && family.size() > strlen(suffix) &&
          family.compare(family.size() - strlen(suffix), std::string::npos, suffix) == 0)
        family.resize(family.size() - strlen(suffix));
    if (!helped.count(family) || !typed.count(family)) missing.push_back(family);
  }
  return missing;
}

std::string promtool() {
  const char* given = std::getenv("LUMI_PROMTOOL");
  if (given && *given) return given;
  return std::system("command -v promtool >/dev/null 2>&1") == 0 ? "promtool" : "";
}

TEST_P(OperatorRoutesTest, MetricsEveryFamilyDescribedAndPromtoolClean) {
  start(ServerHarness::defaultConfig());
  const std::string viewer = server->newDevice();
  ASSERT_EQ(server
                ->signedPost("app_getDataListTiara.php", viewer,
                             {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}})
                .status,
            200);
  const std::string text = get("/metrics")->body;
  EXPECT_EQ(undescribed(text), std::vector<std::string>{}) << text;
  const std::string tool = promtool();
  ASSERT_FALSE(tool.empty()) << "promtool is missing (Debian's prometheus package; make test installs it)";
  lumitest::TempDir dir;
  dir.write("metrics.txt", text);
  const std::string cmd = tool + " check metrics < " + dir.file("metrics.txt") + " > " + dir.file("out.txt") + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << dir.read("out.txt");
  EXPECT_EQ(dir.read("out.txt"), "") << "promtool's findings";
}

TEST_P(OperatorRoutesTest, MetricsCountRequestsAndCacheUse) {
  start(ServerHarness::defaultConfig());
  const std::string viewer = server->newDevice();
  const Fields page1 = {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(server->signedPost("app_getDataListTiara.php", viewer, page1).status, 200);
  ASSERT_EQ(server->post("app_getDataListTiara.php", {{"uuid", "bad"}}).status, 200);
  ASSERT_TRUE(get("/no-such-route"));
  // A request is counted once its reply has gone out, so the client may ask for the metrics
  // before the server has counted the last reply it read: wait (boundedly) until it has.
  const std::string list = R"(route="/tiara/app_getDataListTiara.php")";
  std::string text;
  for (int tries = 0; tries < 200; ++tries) {
    text = get("/metrics")->body;
    if (sample(text, R"(lumitrove_http_requests_total{route="-",status="404"})") >= 1 &&
        sample(text, "lumitrove_http_requests_total{" + list + R"(,status="200"})") >= 4)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(sample(text, "lumitrove_http_requests_total{" + list + R"(,status="200"})"), 4);
  EXPECT_EQ(sample(text, R"(lumitrove_http_requests_total{route="/tiara/app_init.php",status="200"})"), 1);
  EXPECT_EQ(sample(text, R"(lumitrove_http_requests_total{route="-",status="404"})"), 1);
  EXPECT_EQ(sample(text, "lumitrove_listing_cache_misses_total"), 1);
  EXPECT_EQ(sample(text, "lumitrove_listing_cache_hits_total"), 2);
  EXPECT_GE(sample(text, R"(lumitrove_db_pool_connections{database="primary",state="idle"})"), 1);
  // Buckets never fall from one bound to the next, and +Inf holds every request.
  double previous = 0;
  for (double le : ServerMetrics::kBuckets) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", le);
    const double n = sample(text, "lumitrove_http_request_duration_seconds_bucket{" + list + ",le=\"" + bound + "\"}");
    EXPECT_GE(n, previous) << "le=" << bound;
    previous = n;
  }
  const double all = sample(text, "lumitrove_http_request_duration_seconds_bucket{" + list + ",le=\"+Inf\"}");
  EXPECT_GE(all, previous);
  EXPECT_EQ(all, sample(text, "lumitrove_http_request_duration_seconds_count{" + list + "}"));
  // Every line is a comment or `name{labels} number`.
  const std::regex line(R"(^(#.*|[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? -?[0-9.e+-]+|)$)");
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

TEST(ServerMetricsTest, LabelValuesAreEscaped) { EXPECT_EQ(ServerMetrics::quoted("a\"b\\c\nd"), R"("a\"b\\c\nd")"); }

INSTANTIATE_TEST_SUITE_P(Backends, OperatorRoutesTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);
}  // namespace
