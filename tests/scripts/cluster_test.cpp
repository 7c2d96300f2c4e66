// Guards against, on the set-up of scripts/cluster.sh (a PostgreSQL primary, a streaming
// replica, two lumitrove-server processes, nginx in front), all real and on loopback:
// - a write through one server that another server does not show: an upload missing from the
//   other's listing, a like missing from a page the other had cached;
// - the upload interval failing across servers: two uploads at once from one device through
//   two servers both stored;
// - listings that do not read from the replica, or that do for a device that has just
//   written (it would not see its own like or upload while the replica lags);
// - a stopped replica failing the listings instead of moving them to the primary, or /readyz
//   not saying so;
// - a server killed under load costing requests that the client was told succeeded, or
//   listings that nginx should have sent to the other server;
// - SIGTERM dropping a request being handled, or waiting for it past the drain time;
// - rooms: two members who join one code through nginx landing on different servers (each
//   would hold a room of its own and never see the other's edits), or a room made through one
//   server that cannot be joined where the hash sends its members; two apps that design
//   together through nginx over TLS ending with different designs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <pqxx/pqxx>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "server/base/DetailCode.h"
#include "server/base/ServerConfig.h"
#include "server/protocol/Signature.h"
#include "tests/scripts/ClusterHarness.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/WsClient.h"

namespace {
namespace fs = std::filesystem;

class ClusterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { cluster_ = new Cluster(); }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(cluster_->error().empty()) << cluster_->error(); }
  static Cluster* cluster_;
};
Cluster* ClusterTest::cluster_ = nullptr;

TEST_F(ClusterTest, RoomMembersThroughNginxMeetOnOneServerWhicheverServerMadeTheRoom) {
  Cluster& c = *cluster_;
  const std::string device = c.newDevice(0);
  const CatalogueItem& base = c.catalogue().bases.front();
  const std::string design = R"({"base":{"id":)" + std::to_string(base.id) + R"(,"ct":)" +
                             std::to_string(base.colorType) +
                             R"(,"c1":[1,1,1,1],"c2":[1,1,1,1],"c3":[1,1,1,1]},)"
                             R"("back":{"colour":[1,1,1,1],"pattern":[1,1,1,1],"patternID":0},"jewels":[]})";
  auto client = [](int i) {
    char buf[33];
    snprintf(buf, sizeof buf, "%032x", i + 1);
    return std::string(buf);
  };
  int madeElsewhere = 0;  // rooms held by another server than the one that made them
  for (int room = 0; room < 10; ++room) {
    const int maker = room % Cluster::kServers;
    httplib::Client direct("127.0.0.1", c.serverPort(maker));
    auto made = direct.Post("/room/new", formEncode({{"uuid", device}, {"design", design}}),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(made);
    const Json reply = Json::parse(made->body, nullptr, false);
    ASSERT_EQ(reply.value("status", -1), 0) << made->body;
    const std::string path = "/room/" + reply.value("code", "") + "/ws";
    const int nginx = std::stoi(c.env("NGINX_PORT"));
    WssClient a(nginx, path), b(nginx, path);
    ASSERT_EQ(a.error(), "");
    ASSERT_EQ(b.error(), "");
    a.send(Json{{"t", "join"}, {"client", client(1)}, {"seq", 0}});
    ASSERT_TRUE(a.until("welcome"));
    b.send(Json{{"t", "join"}, {"client", client(2)}, {"seq", 0}});
    auto wb = b.until("welcome");
    ASSERT_TRUE(wb);
    EXPECT_EQ((*wb)["members"].size(), 1u) << "the second member met nobody: the two are on different servers";
    const Json add =
        Json::parse(R"([{"op":"add","j":{"id":1048576,"part":)" + std::to_string(c.catalogue().jewels.front().id) +
                    R"(,"ct":1,"s":1,"x":0.5,"y":0,"r":0,"c1":[1,0,0,1],"c2":[0,0,1,1]}}])");
    a.send(Json{{"t", "edit"}, {"n", 1}, {"ops", add}});
    auto seen = b.until("edit");
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["ops"], add);
    // The server that holds the room shows both members to a third who joins it directly.
    int holding = -1;
    for (int s = 0; s < Cluster::kServers; ++s) {
      WsClient third(c.serverPort(s), path);
      third.send(Json{{"t", "join"}, {"client", client(3)}, {"seq", 0}});
      auto w = third.until("welcome");
      ASSERT_TRUE(w);
      if ((*w)["members"].size() == 2) {
        EXPECT_EQ(holding, -1);
        holding = s;
      }
    }
    EXPECT_NE(holding, -1);
    madeElsewhere += holding != maker;
  }
  // Made through both servers in turn, so whichever servers the hash picked, some rooms were
  // joined on a server that did not make them.
  EXPECT_GT(madeElsewhere, 0);
}

// The app, headless, playing a script in the background; its JSON lines are read from the file
// its output goes to.
class BackgroundApp {
 public:
  BackgroundApp(const std::filesystem::path& dir, const std::string& script, const std::string& server) : dir_(dir) {
    std::filesystem::create_directories(dir_ / "data");
    std::ofstream(dir_ / "data" / "prefs.json") << "\xEF\xBB\xBF{\"strKeyTtrEnd\":2}";
    std::ofstream(dir_ / "script.txt") << script;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      if (!freopen((dir_ / "out.txt").c_str(), "w", stdout) || !freopen((dir_ / "err.txt").c_str(), "w", stderr))
        _exit(126);
      execl(LUMITROVE_BIN, LUMITROVE_BIN, "--headless", "--data-dir", (dir_ / "data").c_str(), "--script",
            (dir_ / "script.txt").c_str(), "--server", server.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundApp() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::vector<Json> lines() const {
    std::vector<Json> out;
    std::ifstream in(dir_ / "out.txt");
    for (std::string line; std::getline(in, line);) {
      Json j = Json::parse(line, nullptr, false);
      if (!j.is_discarded()) out.push_back(j);
    }
    return out;
  }
  // The first line with `key`, waiting up to `seconds` while the app runs.
  std::optional<Json> lineWith(const std::string& key, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      for (const Json& j : lines())
        if (j.contains(key)) return j;
      if (finish(0)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const Json& j : lines())
      if (j.contains(key)) return j;
    return std::nullopt;
  }
  // Whether the app ended within `seconds`, with code 0.
  bool finish(int seconds) {
    for (int i = 0; !exited_ && i <= seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else if (i < seconds * 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return exited_ && code_ == 0;
  }
  std::string errors() const {
    std::ifstream in(dir_ / "err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

TEST_F(ClusterTest, TwoAppsThroughNginxDesignTogetherOnWhicheverServerTheHashPicks) {
  Cluster& c = *cluster_;
  // nginx's own certificate as the apps' authority: they verify it as a real one.
  setenv("SSL_CERT_FILE", (c.dir() / "nginx" / "cert.pem").c_str(), 1);
  const std::string server = "https://localhost:" + c.env("NGINX_PORT") + "/tiara/";
  const std::string start = "wait 0.5\ntap onStart\nwait 0.5\n";
  const std::string edits = "room-fuzz %SEED% 150 8\nroom-settle 30 1\nprint room\nprint room-design\n";
  auto seeded = [&](std::string text, int seed) {
    text.replace(text.find("%SEED%"), 6, std::to_string(seed));
    return text;
  };
  BackgroundApp maker(c.dir() / "app-maker",
                      start + "room-create\nroom-wait-in 20\nprint room\nroom-wait-members 1 30\n" + seeded(edits, 11),
                      server);
  auto made = maker.lineWith("code", 30);
  ASSERT_TRUE(made) << maker.errors();
  ASSERT_EQ((*made)["state"], "in") << maker.errors();
  BackgroundApp joiner(
      c.dir() / "app-joiner",
      start + "room-join " + (*made)["code"].get<std::string>() + "\nroom-wait-in 20\n" + seeded(edits, 12), server);
  ASSERT_TRUE(joiner.finish(120)) << joiner.errors();
  ASSERT_TRUE(maker.finish(60)) << maker.errors();
  unsetenv("SSL_CERT_FILE");
  auto last = [](const BackgroundApp& app, const char* key) {
    std::optional<Json> found;
    for (const Json& j : app.lines())
      if (j.contains(key)) found = j;
    return found;
  };
  auto a = last(maker, "jewels"), b = last(joiner, "jewels");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b) << "the two apps ended with different designs";
  auto ra = last(maker, "seq"), rb = last(joiner, "seq");
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ((*ra)["seq"], (*rb)["seq"]);
  EXPECT_EQ((*ra)["sent"], (*ra)["confirmed"]);
  EXPECT_EQ((*rb)["sent"], (*rb)["confirmed"]);
  EXPECT_EQ((*ra)["seq"].get<int64_t>(), (*ra)["sent"].get<int64_t>() + (*rb)["sent"].get<int64_t>())
      << "every edit of both is in the room's order once";
}

TEST_F(ClusterTest, UploadThroughOneServerIsListedByTheOtherWithinOneSecond) {
  Cluster& c = *cluster_;
  const std::string uploader = c.newDevice(0), viewer = c.newDevice(1);
  // B has the page cached before the upload.
  ASSERT_TRUE(succeeded(c.newest(1, viewer)));
  ASSERT_TRUE(succeeded(c.newest(1, viewer)));
  auto up = c.upload(0, uploader, 1);
  ASSERT_TRUE(succeeded(up)) << up.json.dump();
  // The upload's number: the newest design on the primary, as A stored it.
  pqxx::connection db(c.primaryUrl());
  pqxx::nontransaction q(db);
  const int64_t stored = q.exec1("SELECT max(id) FROM designs")[0].as<int64_t>();
  EXPECT_TRUE(holdsWithin(std::chrono::milliseconds(1000), [&] {
    auto page = c.newest(1, viewer);
    return succeeded(page) && !Cluster::infoNos(page.json).empty() && Cluster::infoNos(page.json)[0] == stored;
  })) << "server B still lists an older page 1 second after the upload through A";
}

TEST_F(ClusterTest, LikeThroughOneServerChangesTheOthersCachedPage) {
  Cluster& c = *cluster_;
  const std::string uploader = c.newDevice(0), viewer = c.newDevice(0), liker = c.newDevice(1);
  ASSERT_TRUE(succeeded(c.upload(0, uploader, 2)));
  auto before = c.newest(0, viewer);
  ASSERT_TRUE(succeeded(before)) << before.json.dump();
  ASSERT_TRUE(succeeded(c.newest(0, viewer)));  // now answered from A's cache
  const int64_t design = Cluster::infoNos(before.json).at(0);
  const int64_t likes = before.json["goodCnt0"];
  auto heard = [&] {
    auto m = c.get(0, "/metrics");
    const std::string text = m.json.is_string() ? m.json.get<std::string>() : "";
    auto at = text.find("\nlumitrove_change_notifications_total ");
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + 38));
  };
  const double heardBefore = heard();
  ASSERT_GE(heardBefore, 0) << "server A does not report the change notices it heard";
  auto like = c.post(1, "app_updataGoodItemTiara.php", c.signed_(liker, {{"infoNo", std::to_string(design)}}));
  ASSERT_TRUE(succeeded(like)) << like.json.dump();
  EXPECT_TRUE(holdsWithin(std::chrono::milliseconds(1000), [&] {
    auto page = c.newest(0, viewer);
    return succeeded(page) && Cluster::infoNos(page.json).at(0) == design && page.json["goodCnt0"] == likes + 1;
  })) << "server A still shows the page it cached before the like through B";
  EXPECT_GT(heard(), heardBefore) << "server A did not hear of the like through PostgreSQL";
}

TEST_F(ClusterTest, ListingsReadTheReplicaExceptJustAfterTheDevicesOwnWrite) {
  Cluster& c = *cluster_;
  auto reads = [&](const char* database) {
    auto m = c.get(0, "/metrics");
    const std::string text = m.json.is_string() ? m.json.get<std::string>() : "";
    const std::string series = std::string("\nlumitrove_listing_reads_total{database=\"") + database + "\"} ";
    auto at = text.find(series);
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + series.size()));
  };
  const std::string uploader = c.newDevice(0), writer = c.newDevice(0), reader = c.newDevice(0);
  ASSERT_TRUE(succeeded(c.upload(0, uploader, 4)));
  pqxx::connection db(c.primaryUrl());
  const int64_t design = pqxx::nontransaction(db).exec1("SELECT max(id) FROM designs")[0].as<int64_t>();
  ASSERT_TRUE(
      succeeded(c.post(0, "app_updataGoodItemTiara.php", c.signed_(writer, {{"infoNo", std::to_string(design)}}))));

  struct Case {
    const char* who;
    const std::string& device;
    const char* expected;  // the database that answers its listing
  };
  for (const Case& k : {Case{"the device that just liked", writer, "primary"},
                        Case{"a device that wrote nothing", reader, "replica"}}) {
    SCOPED_TRACE(k.who);
    const double primaryBefore = reads("primary"), replicaBefore = reads("replica");
    auto page = c.newest(0, k.device);
    ASSERT_TRUE(succeeded(page)) << page.json.dump();
    const bool fromPrimary = std::string(k.expected) == "primary";
    EXPECT_GT(reads(k.expected), fromPrimary ? primaryBefore : replicaBefore);
    EXPECT_EQ(reads(fromPrimary ? "replica" : "primary"), fromPrimary ? replicaBefore : primaryBefore);
    if (fromPrimary) {
      // It sees its own like, however far the replica is.
      ASSERT_EQ(Cluster::infoNos(page.json).at(0), design);
      EXPECT_EQ(page.json["chkGood0"], 1);
    }
  }
}

TEST_F(ClusterTest, TwoUploadsAtOnceFromOneDeviceThroughTwoServersStoreOne) {
  Cluster& c = *cluster_;
  // A few rounds, each with a fresh device, so that the two requests really meet.
  for (int round = 0; round < 5; ++round) {
    const std::string device = c.newDevice(0);
    Cluster::Reply replies[2];
    std::atomic<int> ready{0};
    std::thread through[2];
    for (int s = 0; s < 2; ++s)
      through[s] = std::thread([&, s] {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();
        replies[s] = c.upload(s, device, 100 + s);
      });
    for (auto& t : through) t.join();
    int accepted = 0, tooSoon = 0;
    for (const auto& r : replies) {
      ASSERT_EQ(r.status, 200) << r.json.dump();
      accepted += r.json.value("errorstatus", -1) == 0;
      tooSoon += r.json.value("errorstatusSub", 0) == code(DetailCode::kUploadTooSoon);
    }
    EXPECT_EQ(accepted, 1) << "round " << round;
    EXPECT_EQ(tooSoon, 1) << "round " << round;
  }
}

TEST_F(ClusterTest, StoppedReplicaMovesListingsToThePrimaryAndReadyzSaysSo) {
  Cluster& c = *cluster_;
  const std::string viewer = c.newDevice(0);
  auto ready = c.get(0, "/readyz");
  ASSERT_EQ(ready.status, 200) << ready.json.dump();
  EXPECT_EQ(ready.json["replica"]["state"], "up");
  EXPECT_EQ(ready.json["listings"], "replica");

  c.script("stop-replica");
  for (int i = 0; i < 3; ++i) {
    auto page = c.newest(0, viewer);
    EXPECT_TRUE(succeeded(page)) << "listing " << i << " with the replica down: " << page.json.dump();
  }
  ready = c.get(0, "/readyz");
  EXPECT_EQ(ready.status, 200) << "the primary answers, so the server is still ready: " << ready.json.dump();
  EXPECT_EQ(ready.json["primary"]["state"], "up");
  EXPECT_EQ(ready.json["replica"]["state"], "down");
  EXPECT_EQ(ready.json["listings"], "primary");

  c.script("start-replica");
  EXPECT_TRUE(holdsWithin(std::chrono::milliseconds(10000), [&] {
    auto r = c.get(0, "/readyz");
    return r.json.is_object() && r.json["listings"] == "replica";
  })) << "the listings did not go back to the replica once it answered again";
}

TEST_F(ClusterTest, SigtermAnswersTheRequestInFlightOrGivesUpAfterTheDrainTime) {
  Cluster& c = *cluster_;
  const std::string uploader = c.newDevice(0);
  ASSERT_TRUE(succeeded(c.upload(0, uploader, 3)));
  pqxx::connection db(c.primaryUrl());
  const int64_t design = pqxx::nontransaction(db).exec1("SELECT max(id) FROM designs")[0].as<int64_t>();

  struct Case {
    const char* name;
    bool releaseWhileDraining;  // else the request stays stuck past the drain time
  };
  for (const Case& k : {Case{"released while draining", true}, Case{"stuck past the drain time", false}}) {
    SCOPED_TRACE(k.name);
    // A server of our own (so its exit status is ours to see) on the cluster's primary.
    const fs::path settings = c.dir() / "drain-settings.json";
    {
      std::ifstream in(c.dir() / "settings.json");
      std::stringstream text;
      text << in.rdbuf();
      std::string s = text.str();
      s.replace(s.find("\"drainSeconds\": 5"), 17, "\"drainSeconds\": 1");
      std::ofstream(settings) << s;
    }
    const std::string listen = "127.0.0.1:" + std::to_string(freePort());
    const std::string log = (c.dir() / "drain-server.log").string();
    pid_t pid = fork();
    if (pid == 0) {
      FILE* f = freopen(log.c_str(), "w", stderr);
      (void)f;
      execl(LUMITROVE_SERVER_BIN, LUMITROVE_SERVER_BIN, "--settings", settings.c_str(), "--listen", listen.c_str(),
            nullptr);
      _exit(127);
    }
    ASSERT_TRUE(holdsWithin(std::chrono::milliseconds(10000), [&] {
      httplib::Client cli("http://" + listen);
      return static_cast<bool>(cli.Get("/healthz"));
    }));
    const std::string liker = c.newDevice(0);

    // The like waits for the design's row, which this transaction holds.
    auto holder = std::make_unique<pqxx::connection>(c.primaryUrl());
    auto hold = std::make_unique<pqxx::work>(*holder);
    hold->exec_params("SELECT 1 FROM designs WHERE id = $1 FOR UPDATE", design);
    Cluster::Reply answer;
    bool answered = false;
    std::thread client([&] {
      httplib::Client cli("http://" + listen);
      cli.set_read_timeout(30, 0);
      auto res = cli.Post("/tiara/app_updataGoodItemTiara.php",
                          formEncode(c.signed_(liker, {{"infoNo", std::to_string(design)}})),
                          "application/x-www-form-urlencoded");
      if (res) {
        answered = true;
        answer.status = res->status;
        answer.json = Json::parse(res->body, nullptr, false);
      }
    });
    pqxx::connection watch(c.primaryUrl());
    ASSERT_TRUE(holdsWithin(std::chrono::milliseconds(10000), [&] {
      return pqxx::nontransaction(watch)
                 .exec("SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query LIKE '%FOR UPDATE%'")
                 .size() > 0;
    })) << "the like never reached the database";
    kill(pid, SIGTERM);
    // A new client is no longer taken once the server has begun to stop.
    ASSERT_TRUE(holdsWithin(std::chrono::milliseconds(5000), [&] {
      httplib::Client cli("http://" + listen);
      return !cli.Get("/healthz");
    }));
    int status = 0;
    if (k.releaseWhileDraining) {
      hold->commit();
      client.join();
      waitpid(pid, &status, 0);
      EXPECT_TRUE(answered) << "the request in flight was dropped";
      EXPECT_TRUE(succeeded(answer)) << answer.json.dump();
    } else {
      waitpid(pid, &status, 0);  // exits after the drain time while the like still waits
      client.join();
      EXPECT_FALSE(answered) << "the like could not have been answered while its row was held";
      hold->abort();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    hold.reset();
    holder.reset();
  }
}

// Last: it leaves the cluster with one server.
TEST_F(ClusterTest, KilledServerUnderLoadLosesNoRequestTheClientWasToldSucceeded) {
  Cluster& c = *cluster_;
  constexpr int kClients = 4, kListingsEach = 60, kUploaders = 24;
  std::vector<std::string> viewers, uploaders;
  for (int i = 0; i < kClients; ++i) viewers.push_back(c.newDevice(-1));
  for (int i = 0; i < kUploaders; ++i) uploaders.push_back(c.newDevice(-1));

  std::atomic<int> listed{0}, listFailed{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kListingsEach; ++i) {
        auto r = c.newest(-1, viewers[t]);
        ++(succeeded(r) ? listed : listFailed);
        ++done;
      }
    });
  // Uploads, one per device, while the listings run; what each client was told is kept.
  std::vector<int> told(kUploaders, -1);  // 1 stored, 0 refused, -1 failed (no reply or 5xx)
  threads.emplace_back([&] {
    for (int i = 0; i < kUploaders; ++i) {
      auto r = c.upload(-1, uploaders[i], 1000 + i);
      told[i] = succeeded(r) ? 1 : r.status == 200 ? 0 : -1;
    }
  });
  while (done.load() < kClients * kListingsEach / 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  c.script("kill-server", "2");
  for (auto& t : threads) t.join();

  EXPECT_EQ(listFailed.load(), 0) << "nginx should send a listing that failed to the other server";
  EXPECT_EQ(listed.load(), kClients * kListingsEach);
  pqxx::connection db(c.primaryUrl());
  pqxx::nontransaction q(db);
  for (int i = 0; i < kUploaders; ++i) {
    const int64_t stored = q.exec_params1(
                                "SELECT count(*) FROM designs d JOIN devices v USING (account_id) "
                                "WHERE v.uuid = $1",
                                uploaders[i])[0]
                               .as<int64_t>();
    if (told[i] == 1) {
      EXPECT_EQ(stored, 1) << "upload " << i << " was answered as stored but is not there";
    }
    if (told[i] == 0) {
      EXPECT_EQ(stored, 0) << "upload " << i << " was refused but stored";
    }
    EXPECT_LE(stored, 1) << "upload " << i << " stored twice";
  }
}
}  // namespace
