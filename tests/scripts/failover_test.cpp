// Guards against, on scripts/cluster.sh --patroni (three etcd members, three PostgreSQL nodes
// under Patroni, two lumitrove-server processes, nginx), all real and on loopback:
// - servers that do not follow the primary: writes still failing long after Patroni promoted a
//   standby, the change listener left on the dead node, or listings left on the promoted
//   standby (now the primary) while another standby answers;
// - an upload answered as stored that the new primary does not have (lost with the old one, or
//   rewound away), one stored twice because the client tried again, or a second upload within
//   the interval accepted because the new primary had not heard of the first;
// - listings failing for seconds while the primary is gone although the standbys answer;
// - an old primary that does not come back as a standby, or a second failover that fails;
// - clients noticing one etcd member or one standby going away;
// - a primary cut off the network that keeps taking writes the rest of the cluster never sees
//   (two primaries at once), or /readyz not saying which node is primary and how far each
//   standby trails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "server/base/DetailCode.h"
#include "tests/scripts/ClusterHarness.h"

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Uploads, likes and listings through nginx from threads of their own until stop(). Each
// uploading device tries again after a failure, as a user would, until it is told stored or
// too soon; what it was told is kept for the checks afterwards.
class Load {
 public:
  struct Device {
    std::string uuid;
    int stored = 0, tooSoon = 0, failed = 0;
    Clock::time_point storedAsked{};  // when the request that was answered as stored was sent
  };

  Load(Cluster& c, int uploadDevices) : c_(c) {
    for (int i = 0; i < 3; ++i) viewers_.push_back(c.newDevice(-1));
    for (int i = 0; i < uploadDevices; ++i) devices_.push_back({c.newDevice(-1)});
    for (const auto& v : viewers_) EXPECT_TRUE(succeeded(c.newest(-1, v)));  // used, so known to the servers
    auto page = c.newest(-1, viewers_[0]);
    likeable_ = Cluster::infoNos(page.json);
  }
  ~Load() { stop(); }

  void start() {
    for (const auto& v : viewers_) threads_.emplace_back([this, v] { view(v); });
    threads_.emplace_back([this] { likes(); });
    for (int t = 0; t < 2; ++t) threads_.emplace_back([this] { uploads(); });
  }
  void stop() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  // Uploads answered as stored whose request was sent after `t`.
  int storedAfter(Clock::time_point t) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(devices_.begin(), devices_.end(),
                                          [&](const Device& d) { return d.stored > 0 && d.storedAsked > t; }));
  }
  // The first upload answered as stored that was sent after `t`, if any.
  std::optional<Clock::time_point> firstStoredAfter(Clock::time_point t) {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> first;
    for (const auto& d : devices_)
      if (d.stored > 0 && d.storedAsked > t && (!first || d.storedAsked < *first)) first = d.storedAsked;
    return first;
  }
  double longestListingOutage() const { return longestOutage_.load(); }
  int listings() const { return listings_.load(); }
  int listingFailures() const { return listingFailures_.load(); }
  std::vector<Device> devices() {
    std::lock_guard lock(mutex_);
    return {devices_.begin(), devices_.begin() + std::min<size_t>(next_.load(), devices_.size())};
  }

 private:
  void view(const std::string& viewer) {
    std::optional<Clock::time_point> failingSince;
    while (!stop_) {
      const auto asked = Clock::now();
      const bool ok = succeeded(c_.newest(-1, viewer));
      ++listings_;
      if (!ok) {
        ++listingFailures_;
        if (!failingSince) failingSince = asked;
      } else if (failingSince) {
        const double out = std::chrono::duration<double>(Clock::now() - *failingSince).count();
        double seen = longestOutage_.load();
        while (out > seen && !longestOutage_.compare_exchange_weak(seen, out)) {
        }
        failingSince.reset();
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    if (failingSince) longestOutage_ = std::max(longestOutage_.load(), secondsSince(*failingSince));
  }
  void likes() {
    for (size_t i = 0; !stop_; ++i) {
      const std::string liker = c_.newDevice(-1, false);
      if (!liker.empty() && !likeable_.empty())
        c_.post(-1, "app_updataGoodItemTiara.php",
                c_.signed_(liker, {{"infoNo", std::to_string(likeable_[i % likeable_.size()])}}));
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  void uploads() {
    while (!stop_) {
      const size_t i = next_++;
      if (i >= devices_.size()) return;
      for (int attempt = 0; !stop_; ++attempt) {
        const auto asked = Clock::now();
        auto r = c_.upload(-1, devices_[i].uuid, static_cast<int>(5000 + i));
        std::lock_guard lock(mutex_);
        Device& d = devices_[i];
        if (succeeded(r)) {
          ++d.stored;
          d.storedAsked = asked;
          break;
        }
        if (r.json.is_object() && r.json.value("errorstatusSub", 0) == code(DetailCode::kUploadTooSoon)) {
          ++d.tooSoon;
          break;
        }
        ++d.failed;
        // A failure is expected only while the primary is away; then a pause before the retry.
        if (attempt > 0) std::this_thread::sleep_for(milliseconds(100));
      }
    }
  }

  Cluster& c_;
  std::vector<std::string> viewers_;
  std::vector<int64_t> likeable_;
  std::mutex mutex_;
  std::vector<Device> devices_;  // guarded by mutex_ once started
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> listings_{0}, listingFailures_{0};
  std::atomic<double> longestOutage_{0};
  std::vector<std::thread> threads_;
};

class FailoverTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!onPath("patroni") || !onPath("etcd")) return;
    cluster_ = new Cluster("--patroni");
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    if (!cluster_) GTEST_SKIP() << "patroni or etcd is not installed (scripts/install-deps.sh installs both)";
    ASSERT_TRUE(cluster_->error().empty()) << cluster_->error();
    // Each test starts on a whole cluster, whatever the one before left.
    cluster_->script("mend");
    waitHealthy();
  }

  // The primary's node number, once Patroni names one.
  static int primary() { return std::stoi(cluster_->output("primary").value_or("0")); }
  static int pgPort(int node) {
    std::istringstream ports(cluster_->env("NODE_PG_PORTS"));
    int p = 0;
    for (int i = 0; i < node; ++i) ports >> p;
    return p;
  }
  static void waitHealthy() { cluster_->script("wait-healthy", "90"); }

  // Every checked upload device: told stored means stored exactly once; never stored twice;
  // one stored before the primary went keeps its interval on the new one.
  static void checkUploads(Load& load) {
    pqxx::connection db(cluster_->primaryUrl());
    pqxx::nontransaction q(db);
    int stored = 0, retried = 0, interval = 0;
    for (const auto& d : load.devices()) {
      const auto n =
          q.exec_params1("SELECT count(*) FROM designs JOIN devices v USING (account_id) WHERE v.uuid = $1", d.uuid)[0]
              .as<int64_t>();
      if (d.stored > 0) {
        ++stored;
        EXPECT_EQ(n, 1) << "an upload answered as stored is " << (n ? "stored twice" : "lost");
      }
      EXPECT_LE(n, 1) << "an upload tried again after a failure was stored twice";
      EXPECT_LE(d.stored, 1) << "a second upload within the interval was accepted";
      retried += d.failed > 0;
      // The interval holds across the failover: the next upload from a device that stored one is refused.
      if (d.stored > 0 && interval < 3) {
        ++interval;
        auto again = cluster_->upload(-1, d.uuid, 99);
        EXPECT_EQ(again.json.value("errorstatusSub", 0), code(DetailCode::kUploadTooSoon)) << again.json.dump();
      }
    }
    EXPECT_GT(stored, 0);
    RecordProperty("uploads_stored", stored);
    RecordProperty("uploads_retried", retried);
  }

  // Kills the primary under load and checks what the clients saw; returns the node killed.
  static int killPrimaryUnderLoad() {
    Load load(*cluster_, 200);
    load.start();
    const auto begun = Clock::now();
    EXPECT_TRUE(holdsWithin(milliseconds(10000), [&] { return load.storedAfter(begun) >= 5; }))
        << "uploads were not being stored before the kill";
    const auto node = cluster_->output("kill-primary");
    const auto killed = Clock::now();  // every request sent from now on meets the dead primary
    EXPECT_TRUE(node.has_value()) << "kill-primary failed";
    EXPECT_TRUE(holdsWithin(milliseconds(30000), [&] { return load.storedAfter(killed) >= 5; }))
        << "writes were not accepted again within 30 s";
    load.stop();
    const auto first = load.firstStoredAfter(killed);
    if (first) {
      const double recovered = std::chrono::duration<double>(*first - killed).count();
      EXPECT_LE(recovered, 15.0) << "the first write after the kill was accepted after " << recovered << " s";
      RecordProperty("seconds_to_first_write", std::to_string(recovered));
    }
    EXPECT_LE(load.longestListingOutage(), 2.0)
        << load.listingFailures() << " of " << load.listings() << " listings failed, for up to "
        << load.longestListingOutage() << " s at a time";
    checkUploads(load);
    return node ? std::stoi(*node) : 0;
  }

  static Cluster* cluster_;
};
Cluster* FailoverTest::cluster_ = nullptr;

TEST_F(FailoverTest, ReadyzNamesThePrimaryNodeAndEachStandbysLag) {
  const int leader = primary();
  ASSERT_GT(leader, 0);
  for (int server = 0; server < Cluster::kServers; ++server) {
    auto ready = cluster_->get(server, "/readyz");
    ASSERT_EQ(ready.status, 200) << ready.json.dump();
    EXPECT_EQ(ready.json["primary"]["node"], "127.0.0.1:" + std::to_string(pgPort(leader))) << ready.json.dump();
    const Json& standbys = ready.json["primary"]["standbys"];
    ASSERT_TRUE(standbys.is_array() && standbys.size() == 2) << ready.json.dump();
    int sync = 0;
    for (const auto& s : standbys) {
      sync += s["sync"] == "sync";
      EXPECT_TRUE(s.contains("lagSeconds") && s.contains("lagBytes")) << s.dump();
    }
    EXPECT_EQ(sync, 1) << "synchronous_mode keeps exactly one synchronous standby: " << ready.json.dump();
    EXPECT_EQ(ready.json["listings"], "replica");
    EXPECT_EQ(ready.json["changes"], "listening");
  }
}

TEST_F(FailoverTest, OneEtcdMemberAndOneStandbyStoppedChangeNothingForClients) {
  const int leader = primary();
  const std::string roles = cluster_->output("roles").value_or("");
  int syncStandby = 0;
  std::istringstream lines(roles);
  for (std::string node, role, state, lag; lines >> node >> role >> state >> lag;)
    if (role == "sync_standby") syncStandby = std::stoi(node);
  ASSERT_GT(syncStandby, 0) << roles;
  // A design to like, listed before anything is stopped.
  const std::string viewer = cluster_->newDevice(-1);
  ASSERT_TRUE(succeeded(cluster_->upload(-1, cluster_->newDevice(-1), 6999)));
  int64_t design = 0;
  ASSERT_TRUE(holdsWithin(milliseconds(5000), [&] {
    auto page = cluster_->newest(-1, viewer);
    if (!succeeded(page) || Cluster::infoNos(page.json).empty()) return false;
    design = Cluster::infoNos(page.json)[0];
    return true;
  }));
  cluster_->script("stop-etcd-member", std::to_string(leader));
  cluster_->script("stop-node", std::to_string(syncStandby));
  // Started again however the test ends, so that the next test has the whole cluster.
  struct Restart {
    int member, node;
    ~Restart() {
      cluster_->script("start-etcd-member", std::to_string(member));
      cluster_->script("start-node", std::to_string(node));
    }
  } restart{leader, syncStandby};
  // Each kind of request, one after another, for a few rounds: none may fail.
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string uploader = cluster_->newDevice(-1);
    ASSERT_FALSE(uploader.empty());
    auto up = cluster_->upload(-1, uploader, 7000 + round);
    EXPECT_TRUE(succeeded(up)) << up.json.dump();
    auto page = cluster_->newest(-1, viewer);
    EXPECT_TRUE(succeeded(page)) << page.json.dump();
    auto like = cluster_->post(-1, "app_updataGoodItemTiara.php",
                               cluster_->signed_(cluster_->newDevice(-1), {{"infoNo", std::to_string(design)}}));
    EXPECT_TRUE(succeeded(like)) << like.json.dump();
  }
  EXPECT_EQ(primary(), leader) << "the primary changed";
}

TEST_F(FailoverTest, KilledPrimaryUnderLoadLosesAndDoublesNoUpload) {
  const int killed = killPrimaryUnderLoad();
  ASSERT_GT(killed, 0);
  EXPECT_NE(primary(), killed);
  // The listener follows the new primary: a like through one server reaches the other's pages.
  EXPECT_TRUE(holdsWithin(milliseconds(10000), [&] {
    auto r = cluster_->get(0, "/readyz");
    return r.json.is_object() && r.json["changes"] == "listening" &&
           r.json["primary"]["node"] == "127.0.0.1:" + std::to_string(pgPort(primary()));
  })) << "server 1 does not report the new primary, listening";
  // The listings leave the promoted standby for the one still a standby.
  EXPECT_TRUE(holdsWithin(milliseconds(10000), [&] {
    auto r = cluster_->get(0, "/readyz");
    return r.json.is_object() && r.json["replica"]["state"] == "up" && !r.json["replica"].contains("warning");
  })) << "server 1's listings do not read a standby after the failover";
  // The old primary comes back as a standby (rewound by Patroni), and the next failover works.
  cluster_->script("start-node", std::to_string(killed));
  waitHealthy();
  EXPECT_NE(primary(), killed) << "the old primary should have rejoined as a standby";
  const int second = killPrimaryUnderLoad();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, killed);
  cluster_->script("start-node", std::to_string(second));
  waitHealthy();
}

TEST_F(FailoverTest, PrimaryCutFromTheNetworkStepsDownAndNoWriteIsTakenByTwoPrimaries) {
  if (getuid() != 0 || !onPath("nft")) GTEST_SKIP() << "cutting a node needs root and nftables";
  Load load(*cluster_, 200);
  load.start();
  const auto begun = Clock::now();
  ASSERT_TRUE(holdsWithin(milliseconds(10000), [&] { return load.storedAfter(begun) >= 5; }));
  const auto cut = cluster_->output("cut-primary");
  const auto cutAt = Clock::now();
  ASSERT_TRUE(cut.has_value());
  const int node = std::stoi(*cut);
  EXPECT_TRUE(holdsWithin(milliseconds(40000), [&] { return load.storedAfter(cutAt) >= 5; }))
      << "writes were not accepted again within 40 s of the cut";
  // The cut node demotes itself: asked over its own Unix socket, which no rule drops, it is a
  // standby (or restarting as one).
  const std::string local = "host=" + (cluster_->dir() / "pg" / ("sock" + std::to_string(node))).string() +
                            " port=" + std::to_string(pgPort(node)) + " user=lumi dbname=postgres connect_timeout=2";
  EXPECT_TRUE(holdsWithin(milliseconds(30000), [&] {
    try {
      pqxx::connection c(local);
      return pqxx::nontransaction(c).exec1("SELECT pg_is_in_recovery()")[0].as<bool>();
    } catch (const std::exception&) {
      return false;
    }
  })) << "the cut primary did not step down";
  load.stop();
  cluster_->script("heal-node", *cut);
  waitHealthy();
  EXPECT_NE(primary(), node);
  checkUploads(load);
  // No device has two designs, whichever node took them.
  pqxx::connection db(cluster_->primaryUrl());
  EXPECT_EQ(pqxx::nontransaction(db)
                .exec1("SELECT count(*) FROM (SELECT account_id FROM designs GROUP BY account_id "
                       "HAVING count(*) > 1) twice")[0]
                .as<int64_t>(),
            0);
}
}  // namespace
