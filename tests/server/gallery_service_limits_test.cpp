// Guards the gallery's rules against cheap abuse, over real HTTP on both storage backends:
// - registrations, or signed requests per address or per device, without a limit; a limited
//   request answered without 429 and Retry-After, in the wrong reply format, or changing the
//   database; a bucket that never refills;
// - X-Forwarded-For believed from a peer that is not a trusted proxy, or ignored from one;
// - reports from freshly registered devices, or from the uploader, counted; self-likes counted;
// - a design hidden by reports missing from the operators' queue, or not restorable;
// - device rows that were never used kept for ever, used ones removed, or a removed id that
//   cannot register again or keeps its old report age;
// - a page past the end walking the index, or a page beyond maxPage accepted;
// - a server of several that takes the whole gallery's allowance for itself, so that N
//   servers behind one balancer let a client have N times it.
#include <gtest/gtest.h>

#include <sstream>

#include "server/base/DetailCode.h"
#include "server/operations/AdminCommands.h"
#include "tests/server/ServerHarness.h"

namespace {

class GalleryServiceLimitsTest : public testing::TestWithParam<Backend> {
 protected:
  void start(ServerConfig config) {
    server = nullptr;
    server = std::make_unique<ServerHarness>(GetParam(), std::move(config));
    ASSERT_TRUE(server->ok()) << server->error();
  }
  void SetUp() override { start(ServerHarness::defaultConfig()); }

  ServerHarness::Reply registerFrom(const std::string& uuid, const std::string& forwardedFor = "") {
    httplib::Headers h;
    if (!forwardedFor.empty()) h.emplace("X-Forwarded-For", forwardedFor);
    return server->postRaw("app_init.php", ServerHarness::registrationBody(uuid), false, h);
  }
  ServerHarness::Reply listAs(const std::string& uuid, int page = 1) {
    return server->signedPost("app_getDataListTiara.php", uuid,
                              {{"PAGEITEMCNT", "6"}, {"pageCnt", std::to_string(page)}, {"selectMode", "1"}});
  }
  Json act(const std::string& script, const std::string& uuid, int64_t infoNo) {
    return server->signedPost(script, uuid, {{"infoNo", std::to_string(infoNo)}}).json;
  }
  int64_t upload(const std::string& uuid) {
    auto r = server->signedPost("app_updataTiaraData.php", uuid, server->designFields(1));
    EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.json.dump();
    auto page = server->store().list(Store::Sort::kNewest, 0, 1, 0);
    return page && !page->designs.empty() ? page->designs.front().infoNo : 0;
  }
  bool listed(int64_t infoNo) {
    auto page = server->store().list(Store::Sort::kNewest, 0, 100, 0);
    for (const auto& l : page->designs)
      if (l.infoNo == infoNo) return true;
    return false;
  }

  std::unique_ptr<ServerHarness> server;
};

TEST_P(GalleryServiceLimitsTest, RegistrationsPerAddressRefillOverTime) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.registerBurst = 3;
  config.registerPerHour = 60;  // one a minute
  start(config);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(registerFrom("").json.value("retstatus", 0), 1) << i;
  const std::string before = server->snapshot();
  auto limited = registerFrom("");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.retryAfter, "60");
  EXPECT_NE(limited.json.value("retstatus", 1), 1);
  EXPECT_EQ(limited.json.value("errorstatus", 0), code(DetailCode::kRateLimited));
  EXPECT_FALSE(limited.json.contains("uuid"));
  // A known id is limited too: every registration costs a token.
  EXPECT_EQ(registerFrom("0123456789abcdef0123456789abcdef").status, 429);
  EXPECT_EQ(server->snapshot(), before);
  server->advance(59);
  EXPECT_EQ(registerFrom("").status, 429);
  server->advance(1);
  EXPECT_EQ(registerFrom("").json.value("retstatus", 0), 1);
}

TEST_P(GalleryServiceLimitsTest, EachOfSeveralServersKeepsItsShareOfTheAllowance) {
  struct Case {
    int servers;
    int64_t burst;
    int allowedHere;  // ceil(burst / servers)
  };
  for (const Case& k : {Case{1, 4, 4}, Case{2, 4, 2}, Case{3, 4, 2}, Case{4, 3, 1}}) {
    SCOPED_TRACE(std::to_string(k.servers) + " servers, burst " + std::to_string(k.burst));
    ServerConfig config = ServerHarness::defaultConfig();
    config.servers = k.servers;
    config.registerBurst = k.burst;
    config.registerPerHour = 3600;  // the whole gallery's: one a second
    start(config);
    for (int i = 0; i < k.allowedHere; ++i) EXPECT_EQ(registerFrom("").status, 200) << i;
    auto limited = registerFrom("");
    EXPECT_EQ(limited.status, 429);
    // This server's share comes back at 1/servers of the rate.
    EXPECT_EQ(limited.retryAfter, std::to_string(k.servers));
  }
}

TEST_P(GalleryServiceLimitsTest, ForwardedForCountsOnlyFromATrustedProxy) {
  for (bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted proxy" : "untrusted peer");
    ServerConfig config = ServerHarness::defaultConfig();
    config.registerBurst = 1;
    if (trusted) config.trustedProxies = {"127.0.0.1"};
    start(config);
    EXPECT_EQ(registerFrom("", "203.0.113.7").status, 200);
    // Another client behind the proxy has a bucket of its own; a spoofed entry to the left
    // of the proxy's does not buy a new one.
    EXPECT_EQ(registerFrom("", "203.0.113.8").status, trusted ? 200 : 429);
    EXPECT_EQ(registerFrom("", "198.51.100.1, 203.0.113.8").status, 429);
    httplib::Headers twoFields = {{"X-Forwarded-For", "198.51.100.2"}, {"X-Forwarded-For", "203.0.113.8"}};
    EXPECT_EQ(server->postRaw("app_init.php", ServerHarness::registrationBody(""), false, twoFields).status, 429);
  }
}

TEST_P(GalleryServiceLimitsTest, SignedRequestsAreLimitedPerDeviceAndPerAddress) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.deviceBurst = 2;
  config.devicePerMinute = 60;
  config.addressBurst = 5;
  config.addressPerMinute = 60;
  start(config);
  const std::string a = server->newDevice(), b = server->newDevice();
  const int64_t design = upload(a);  // a: one token left
  EXPECT_EQ(listAs(a).status, 200);
  const std::string before = server->snapshot();
  auto limited = server->signedPost("app_updataDLItemTiara.php", a, {{"infoNo", std::to_string(design)}});
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.retryAfter, "1");
  EXPECT_TRUE(ServerHarness::signedFor(limited.json, a, server->config().checkKey));
  EXPECT_NE(limited.json.value("errorstatus", 0), 0);
  EXPECT_EQ(limited.json.value("errorstatusSub", 0), code(DetailCode::kRateLimited));
  EXPECT_EQ(server->snapshot(), before);
  // b has tokens of its own, until the address runs out: a spent three, b two.
  EXPECT_EQ(listAs(b).status, 200);
  EXPECT_EQ(listAs(b).status, 200);
  EXPECT_EQ(listAs(b).status, 429);
  server->advance(2);
  EXPECT_EQ(listAs(a).status, 200);
}

TEST_P(GalleryServiceLimitsTest, FreshDevicesAndUploadersCannotHideADesign) {
  const int threshold = server->config().reportThreshold;
  const std::string owner = server->newDevice();
  const int64_t design = upload(owner);
  const std::string report = "app_updataTuuhouItemTiara.php", like = "app_updataGoodItemTiara.php";
  std::vector<std::string> sybils;
  for (int i = 0; i < threshold; ++i) sybils.push_back(server->newDevice());
  const std::string before = server->snapshot();
  for (const auto& s : sybils) EXPECT_EQ(act(report, s, design)["errorstatus"], 0);  // answered, not counted
  EXPECT_EQ(act(report, owner, design)["errorstatus"], 0);
  EXPECT_EQ(act(like, owner, design)["errorstatus"], 0);
  EXPECT_EQ(server->snapshot(), before);
  EXPECT_TRUE(listed(design));

  // A day later the same devices count, and hide it; it waits in the operators' queue.
  server->advance(server->config().reportMinAgeSeconds);
  EXPECT_EQ(act(report, owner, design)["errorstatus"], 0);  // the owner still does not
  for (const auto& s : sybils) EXPECT_EQ(act(like, s, design)["errorstatus"], 0);
  for (const auto& s : sybils) EXPECT_EQ(act(report, s, design)["errorstatus"], 0);
  EXPECT_FALSE(listed(design));
  std::ostringstream out;
  AdminCommands admin(server->store(), out);
  ASSERT_TRUE(admin.reported());
  const std::string row = std::to_string(design) + "\t" + std::to_string(threshold) + "\t" + std::to_string(threshold) +
                          "\t" + std::to_string(threshold) + "\t0\tyes\t";
  EXPECT_NE(out.str().find(row), std::string::npos) << out.str();
  ASSERT_TRUE(admin.restore(design));
  EXPECT_TRUE(listed(design));
}

TEST_P(GalleryServiceLimitsTest, UnusedDevicesAreRemovedAndMayComeBack) {
  const int64_t keep = server->config().unusedDeviceSeconds;
  const std::string idle = server->newDevice(), active = server->newDevice(), owner = server->newDevice();
  const int64_t design = upload(owner);
  EXPECT_EQ(listAs(active).json.value("errorstatus", -1), 0);
  server->advance(keep + 1);
  ASSERT_EQ(server->devices(), 3);
  server->newDevice();  // a registration runs the removal, at most once an hour
  EXPECT_EQ(server->devices(), 3) << "the idle device is gone, the new one is there";
  EXPECT_EQ(listAs(idle).json.value("errorstatusSub", 0), code(DetailCode::kUnknownDevice));
  EXPECT_EQ(listAs(active).json.value("errorstatus", -1), 0);

  // The app registers its id again at its next start: the row comes back as new, so its
  // reports wait for a fresh day.
  auto back = registerFrom(idle).json;
  EXPECT_EQ(back.value("retstatus", 0), 1);
  EXPECT_EQ(back.value("isInitApp", 1), 0);
  EXPECT_EQ(back.value("uuid", ""), idle);
  EXPECT_EQ(act("app_updataTuuhouItemTiara.php", idle, design)["errorstatus"], 0);
  auto counts = server->store().counts();
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->reports, 0);
}

TEST_P(GalleryServiceLimitsTest, PagesPastTheEndCostNoWalk) {
  const std::string a = server->newDevice();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(server->store().insertDesign(1, Design{}, server->now(), 0, 0));
  const int64_t walks = server->store().listWalks();
  Json first = listAs(a, 1).json;
  EXPECT_EQ(first.value("getCnt", 0), 3);
  EXPECT_EQ(server->store().listWalks(), walks + 1);
  for (int64_t page : {int64_t{2}, server->config().maxPage}) {
    Json past = listAs(a, static_cast<int>(page)).json;
    EXPECT_EQ(past.value("errorstatus", -1), 0) << page;
    EXPECT_EQ(past.value("ttlCnt", 0), 3) << page;
    EXPECT_EQ(past.value("getCnt", -1), 0) << page;
  }
  EXPECT_EQ(server->store().listWalks(), walks + 1);
  Json beyond = listAs(a, static_cast<int>(server->config().maxPage + 1)).json;
  EXPECT_EQ(beyond.value("errorstatusSub", 0), code(DetailCode::kBadField));
}

INSTANTIATE_TEST_SUITE_P(Backends, GalleryServiceLimitsTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);

}  // namespace
