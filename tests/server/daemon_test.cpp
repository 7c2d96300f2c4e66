// Guards the real lumitrove-server program, as an operator runs it, against:
// - SIGTERM or SIGINT killing the process instead of draining it with the shipped settings (a
//   thread started before the signal mask takes the signal): the request in flight unanswered,
//   the access log's waiting lines lost, SQLite's -wal and -shm left behind;
// - SIGHUP killing the server instead of reopening its access log, so a rotated log is never
//   written again;
// - `check-settings` passing a misspelt key or section, a JSON error without its place, or a
//   bad address in a list, or failing the shipped file;
// - the purge of devices never used waiting for a request to run it (a registration paid
//   for it) instead of a timer of the server's own;
// - `admin backup` under load copying a torn gallery (counts that disagree with the rows);
//   `admin restore` replacing the file under a running server, or losing a design or a count.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Json.h"
#include "server/protocol/Signature.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace {
namespace fs = std::filesystem;

const std::string kShippedSettings = std::string(LUMITROVE_SOURCE_DIR) + "/config/settings.json";

bool eventually(const std::function<bool()>& holds, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

Json shippedSettings() {
  std::ifstream in(kShippedSettings);
  return Json::parse(in);
}

// The shipped settings with `change` made to them, written to `path`.
std::string settingsWith(const std::string& path, const std::function<void(Json&)>& change) {
  Json s = shippedSettings();
  change(s);
  std::ofstream(path) << s.dump(2);
  return path;
}

// Runs the program with `args`; its exit status and what it printed on either stream.
struct Ran {
  int status = -1;
  std::string output;
};
Ran program(const std::string& args) {
  Ran r;
  FILE* p = popen((std::string(LUMITROVE_SERVER_BIN) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A client of one running server, signing with the shipped check key.
class Client {
 public:
  explicit Client(const ServerProcess& server) : origin_(server.origin()) {
    key_ = shippedSettings()["checkKey"].get<std::string>();
  }
  httplib::Result post(const std::string& script, const Fields& fields, int readTimeout = 30) const {
    httplib::Client cli(origin_);
    cli.set_read_timeout(readTimeout, 0);
    return cli.Post(("/tiara/" + script).c_str(), formEncode(fields), "application/x-www-form-urlencoded");
  }
  httplib::Result get(const std::string& path) const { return httplib::Client(origin_).Get(path.c_str()); }
  std::string newDevice() const {
    auto r = post("app_init.php", {{"uuid", ""}, {"osInfo", "test"}, {"sendtime", "1"}, {"OS", "20"}});
    if (!r || r->status != 200) return "";
    return Json::parse(r->body, nullptr, false).value("uuid", std::string());
  }
  Fields signed_(const std::string& uuid, Fields fields) const {
    const std::string t = std::to_string(GalleryService::systemClock()());
    Fields all = {{"uuid", uuid}, {"chkKey", Signature::of(t, uuid, key_)}, {"sendtime", t}};
    all.insert(all.end(), fields.begin(), fields.end());
    return all;
  }
  static bool succeeded(const httplib::Result& r) {
    return r && r->status == 200 && Json::parse(r->body, nullptr, false).value("errorstatus", -1) == 0;
  }

 private:
  std::string origin_, key_;
};

double inFlight(const Client& client) {
  auto r = client.get("/metrics");
  if (!r) return -1;
  const std::string series = "\nlumitrove_http_in_flight ";
  auto at = r->body.find(series);
  return at == std::string::npos ? -1 : std::stod(r->body.substr(at + series.size()));
}

// SQLite's write lock on the gallery, held by the test until released.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLock() { release(); }
  // Ends the transaction and closes the connection.
  void release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
    sqlite3_close(db_);
    db_ = nullptr;
  }
  bool held() const { return held_; }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

TEST(DaemonTest, StopSignalsAnswerTheRequestInFlightWithTheShippedSettings) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    lumitest::TempDir dir;
    const std::string dbPath = dir.file("gallery.db");
    ServerProcess server(dir.path(), {"sqlite:" + dbPath, {"--settings", kShippedSettings}});
    ASSERT_TRUE(server.accepting()) << server.log();
    Client client(server);
    const std::string uuid = client.newDevice();
    ASSERT_FALSE(uuid.empty()) << server.log();
    auto catalogue = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
    ASSERT_TRUE(catalogue);

    // The upload waits for the write lock that the test holds, so it is in flight when the
    // signal comes.
    WriteLock lock(dbPath);
    ASSERT_TRUE(lock.held());
    bool answered = false;
    std::thread upload([&] {
      answered =
          Client::succeeded(client.post("app_updataTiaraData.php", client.signed_(uuid, designForm(*catalogue, 3))));
    });
    // The scrape counts itself: 2 is the upload and the scrape.
    ASSERT_TRUE(eventually([&] { return inFlight(client) >= 2; })) << server.log();
    server.signal(sig);
    ASSERT_TRUE(eventually([&] { return server.log().find("stopping") != std::string::npos; })) << server.log();
    lock.release();
    upload.join();
    const int status = server.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << server.log();
    EXPECT_TRUE(answered) << "the request in flight was not answered\n" << server.log();
    EXPECT_NE(server.log().find("POST /tiara/app_updataTiaraData.php HTTP/1.1\" 200"), std::string::npos)
        << "its access log line was lost:\n"
        << server.log();
    for (const char* leftover : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(dbPath + leftover)) << leftover;
  }
}

TEST(DaemonTest, SighupReopensTheAccessLogFile) {
  lumitest::TempDir dir;
  const std::string logPath = dir.file("access.log");
  const std::string settings =
      settingsWith(dir.file("settings.json"), [&](Json& s) { s["server"]["accessLog"] = logPath; });
  ServerProcess server(dir.path(), {"", {"--settings", settings}});
  ASSERT_TRUE(server.accepting()) << server.log();
  Client client(server);
  auto holds = [](const std::string& path, const std::string& text) {
    return eventually([&] {
      std::ifstream in(path);
      return std::string(std::istreambuf_iterator<char>(in), {}).find(text) != std::string::npos;
    });
  };
  ASSERT_TRUE(client.get("/healthz?before"));
  ASSERT_TRUE(holds(logPath, "GET /healthz?before"));
  fs::rename(logPath, logPath + ".1");  // as logrotate does, then it sends SIGHUP
  server.signal(SIGHUP);
  ASSERT_TRUE(eventually([&] { return fs::exists(logPath); })) << server.log();
  ASSERT_TRUE(client.get("/healthz?after")) << "the server did not survive SIGHUP";
  EXPECT_TRUE(holds(logPath, "GET /healthz?after")) << "the new file is not written";
  EXPECT_TRUE(server.running());
  std::ifstream old(logPath + ".1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}).find("after"), std::string::npos);
}

TEST(DaemonTest, CheckSettingsNamesEveryProblem) {
  lumitest::TempDir dir;
  struct Case {
    const char* name;
    std::function<std::string(const std::string& path)> write;
    int status;
    std::vector<std::string> says;
  };
  auto changed = [](std::function<void(Json&)> change) {
    return [change](const std::string& path) { return settingsWith(path, change); };
  };
  const Case cases[] = {
      {"the shipped file", [](const std::string&) { return kShippedSettings; }, 0, {"valid"}},
      {"a misspelt key",
       changed([](Json& s) { s["server"]["listne"] = "127.0.0.1:1"; }),
       1,
       {"\"server.listne\"", "\"listen\""}},
      {"a misspelt section", changed([](Json& s) { s["sever"] = Json::object(); }), 1, {"\"sever\"", "\"server\""}},
      {"a misspelt key of the app's section",
       changed([](Json& s) { s["app"]["serverURL"] = "x"; }),
       1,
       {"\"app.serverURL\"", "\"serverUrl\""}},
      {"a JSON error",
       [](const std::string& path) {
         std::ofstream(path) << "{\n  \"checkKey\": \"Lt7q9ZkR2mWx4bNc8vPe\",\n  \"server\" {}\n}\n";
         return path;
       },
       1,
       {"line 3, column"}},
      {"every bad list entry",
       changed([](Json& s) {
         s["server"]["trustedProxies"] = Json::array({"10.0.0.1", "10.0.0.300", "proxy.example"});
         s["server"]["metricsFrom"] = Json::array({"::1", "localhost"});
       }),
       1,
       {"10.0.0.300", "proxy.example", "localhost"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = k.write(dir.file("settings.json"));
    Ran r = program("check-settings " + path);
    EXPECT_EQ(r.status, k.status) << r.output;
    for (const auto& s : k.says) EXPECT_NE(r.output.find(s), std::string::npos) << "no " << s << " in: " << r.output;
  }
  // The server itself refuses to start on such a file.
  Ran start = program("--settings " + settingsWith(dir.file("bad.json"), [](Json& s) { s["server"]["listne"] = 1; }) +
                      " --listen 127.0.0.1:0 --db sqlite:" + dir.file("unused.db"));
  EXPECT_EQ(start.status, 1) << start.output;
  EXPECT_NE(start.output.find("listne"), std::string::npos) << start.output;
}

TEST(DaemonTest, UnusedDevicesArePurgedByTheServerWithoutARequest) {
  lumitest::TempDir dir;
  const std::string dbPath = dir.file("gallery.db");
  ASSERT_EQ(program("--db sqlite:" + dbPath + " admin counts").status, 0);  // makes the tables
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO devices (uuid, created_at) VALUES ('0123456789abcdef0123456789abcdef', 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto devices = [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM devices", -1, &s, nullptr);
    const int64_t n = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
  };
  ServerProcess server(dir.path(), {"sqlite:" + dbPath, {}});
  ASSERT_TRUE(server.accepting()) << server.log();
  EXPECT_TRUE(eventually([&] { return devices() == 0; })) << "the old unused device is still there";
  sqlite3_close(db);
}

// A gallery file's rows and counts, read straight from it.
struct Gallery {
  std::string rows;  // every design with its counts, in order
  int64_t designs = 0, likes = 0, likeRows = 0, listed = 0, listedCount = 0;
  std::string integrity;
};
Gallery readGallery(const std::string& path) {
  Gallery g;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return g;
  auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
  };
  auto one = [&](const char* sql) {
    int64_t v = -1;
    each(sql, [&](sqlite3_stmt* s) { v = sqlite3_column_int64(s, 0); });
    return v;
  };
  each("PRAGMA integrity_check", [&](sqlite3_stmt* s) { g.integrity += (const char*)sqlite3_column_text(s, 0); });
  each("SELECT id, good_cnt, dl_cnt, hidden, length(body) FROM designs ORDER BY id", [&](sqlite3_stmt* s) {
    for (int c = 0; c < 5; ++c) g.rows += std::to_string(sqlite3_column_int64(s, c)) + (c < 4 ? "," : ";");
  });
  g.designs = one("SELECT count(*) FROM designs");
  g.likes = one("SELECT coalesce(sum(good_cnt), 0) FROM designs");
  g.likeRows = one("SELECT count(*) FROM likes");
  g.listed = one("SELECT count(*) FROM designs WHERE hidden = 0");
  g.listedCount = one("SELECT sum(n) FROM listing_shards");
  sqlite3_close(db);
  return g;
}

TEST(DaemonTest, BackupUnderLoadRestoresEveryDesignAndCount) {
  lumitest::TempDir dir;
  const std::string dbPath = dir.file("gallery.db"), db = "sqlite:" + dbPath;
  const std::string settings = settingsWith(dir.file("settings.json"), [](Json& s) {
    s["server"]["accessLog"] = "";
    s["server"]["uploadIntervalSeconds"] = 0;
    for (const char* k : {"registerBurst", "registerPerHour", "addressBurst", "addressPerMinute"})
      s["server"][k] = 1000000;
  });
  auto server = std::make_unique<ServerProcess>(dir.path(), ServerProcess::Options{db, {"--settings", settings}});
  ASSERT_TRUE(server->accepting()) << server->log();
  ASSERT_EQ(program("--settings " + settings + " --db " + db + " admin seed --designs 300").status, 0);
  auto catalogue = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
  ASSERT_TRUE(catalogue);

  // Seeded designs have likes without rows; every like from now on has both.
  const Gallery seeded = readGallery(dbPath);
  // Uploads and likes from several devices while backups are taken.
  Client client(*server);
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::vector<std::thread> load;
  for (int t = 0; t < 4; ++t)
    load.emplace_back([&, t] {
      const std::string uuid = client.newDevice();
      for (int i = 0; !stop; ++i) {
        auto r = i % 3 == 0 ? client.post("app_updataTiaraData.php", client.signed_(uuid, designForm(*catalogue, 4, i)))
                            : client.post("app_updataGoodItemTiara.php",
                                          client.signed_(uuid, {{"infoNo", std::to_string(1 + (i * 7 + t) % 300)}}));
        if (Client::succeeded(r)) ++writes;
      }
    });
  for (int i = 0; i < 3; ++i) {
    const std::string copy = dir.file("busy" + std::to_string(i) + ".db");
    Ran backup = program("--settings " + settings + " --db " + db + " admin backup " + copy);
    ASSERT_EQ(backup.status, 0) << backup.output;
    Gallery g = readGallery(copy);
    EXPECT_EQ(g.integrity, "ok");
    EXPECT_GE(g.designs, 300);
    EXPECT_EQ(g.likes - g.likeRows, seeded.likes - seeded.likeRows) << "a like's row and its count were copied apart";
    EXPECT_EQ(g.listed, g.listedCount) << "the listed total was copied apart from the designs";
  }
  stop = true;
  for (auto& t : load) t.join();
  EXPECT_GT(writes.load(), 0);

  // Quiet now: a backup holds exactly what the gallery holds.
  const std::string final = dir.file("final.db");
  ASSERT_EQ(program("--settings " + settings + " --db " + db + " admin backup " + final).status, 0);
  const Gallery live = readGallery(dbPath);
  Ran refused = program("--settings " + settings + " --db " + db + " admin restore " + final);
  EXPECT_EQ(refused.status, 1) << "a restore under a running server: " << refused.output;
  EXPECT_NE(refused.output.find("running"), std::string::npos) << refused.output;
  const int status = server->stop();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server->log();

  // Restored over a gallery that has changed since, and served again.
  ASSERT_EQ(program("--settings " + settings + " --db " + db + " admin hide 1").status, 0);
  Ran restored = program("--settings " + settings + " --db " + db + " admin restore " + final);
  ASSERT_EQ(restored.status, 0) << restored.output;
  const Gallery back = readGallery(dbPath);
  EXPECT_EQ(back.integrity, "ok");
  EXPECT_EQ(back.rows, live.rows) << "a design or a count differs after the restore";
  EXPECT_EQ(back.designs, live.designs);
  EXPECT_EQ(back.likeRows, live.likeRows);
  server = std::make_unique<ServerProcess>(dir.path(), ServerProcess::Options{db, {"--settings", settings}});
  ASSERT_TRUE(server->accepting()) << server->log();
  Client again(*server);
  const std::string viewer = again.newDevice();
  auto page = again.post("app_getDataListTiara.php",
                         again.signed_(viewer, {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}}));
  ASSERT_TRUE(Client::succeeded(page)) << (page ? page->body : "no answer");
  EXPECT_EQ(Json::parse(page->body).value("ttlCnt", -1), live.listed);
}

}  // namespace
