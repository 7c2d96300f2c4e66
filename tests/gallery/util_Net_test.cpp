// Guards against: adopting a device id the server did not just issue, or over one already
// stored; losing a stored id when the network is down; treating a failed registration as a
// success; a signature that is not md5(sendtime + uuid + key) in lower case; accepting a reply
// whose check key differs only in case; losing the server's detail code; a signed request
// whose envelope fields are missing or out of order; a design's web link that keeps the
// scripts' "tiara/" path, doubles or drops a "/", or cuts a path that only ends like it.
#include "gallery/util_Net.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "common/util/util.h"
#include "platform/Engine.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Md5.h"
#include "platform/core/Settings.h"

namespace {

// A loopback server whose answer the test sets; it records what it was sent.
class ScriptedServer {
 public:
  // Returns only once the listener runs, so a request sent right after construction finds it
  // answering. The handler runs on the server's own threads. Tests set `answer` before a request
  // and read the recorded members after it has finished; the lock keeps two handlers from mixing
  // their records.
  ScriptedServer() {
    // The pattern takes whatever script name follows /tiara/, so one answer serves them all and
    // `lastPath` tells which script was called.
    server_.Post(R"(/tiara/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m_);
      lastPath = req.path;
      lastQuery = req.get_param_value("t");
      lastBody = req.body;
      // Without this, a field sent only by an earlier request would still be found after the next
      // one.
      fields.clear();
      // httplib puts query and form body parameters together here. The map sorts them by name, so
      // checks on field order have to read `lastBody` instead.
      for (auto& [k, v] : req.params) fields[k] = v;
      res.set_content(answer, "application/json");
    });
    server_.set_keep_alive_max_count(1);  // so stop() need not wait for idle connections
    // Binding comes before the thread starts, so the port picked by the system is already known
    // when url() is called.
    port = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedServer() {
    // stop() makes listen_after_bind() return; only then can the join end. The join must come
    // before the members go, since the handler uses them and a std::thread destroyed while
    // joinable ends the process.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/tiara/"; }

  int port = 0;
  std::string answer, lastPath, lastQuery, lastBody;
  std::map<std::string, std::string> fields;

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex m_;
};

// Adds nothing to Component: the tests only need an object in the scene whose run() can drive
// PostUUData.
class Runner : public Component {};

// util_Net, the active Settings and LocalClock are state of the whole process, so each test sets
// them anew and starts with a headless engine over an empty data directory. Helpers then drive one
// request to its end by stepping that engine.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests of one process
    // share the name, which is why the directory is removed both before and after each.
    dir_ = std::filesystem::temp_directory_path() / ("lumi-net-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    // A fresh load drops the server address that an earlier test wrote into the active settings.
    auto s = Settings::load(Settings::defaultPath().value());
    ASSERT_TRUE(s.ok()) << s.error();
    Settings::active() = s.value();
    // A fixed time makes `sendtime`, and every MD5 made from it, predictable to the expectations
    // below.
    LocalClock::pin(1'700'000'000);
    engine_ = std::make_unique<Engine>(EngineOptions{.headless = true, .dataDir = dir_.string()});
    // registerAt() uses `runner_` before its first step(), so this builder has to have run by the
    // time loadScene() returns.
    engine_->registerScene("test", [this](Object& root) { runner_ = &root.add<Runner>(); });
    engine_->loadScene("test");
    util_Net::resetState();
  }
  void TearDown() override {
    // The engine goes first because its data directory is deleted below.
    engine_.reset();
    LocalClock::pin(std::nullopt);
    util_Net::resetState();
    std::filesystem::remove_all(dir_);
  }
  // Puts the process in the state of a device registered earlier. The id goes into both the
  // preferences and `g_uuid`, because the tests compare both and signedReply() reads the second.
  void registered(const std::string& id) {
    engine_->prefs().setString(util_Net::KEY_UUID, id);
    engine_->prefs().setInt(util_Net::KEY_isInit, 1);
    util_Net::g_uuid = id;
  }
  // Runs the registration against `url` and returns what the callback received.
  std::pair<int64_t, int32_t> registerAt(const std::string& url) {
    Settings::active().serverUrl = url;
    // Empty until the callback runs, which tells "no answer yet" from any real status and code.
    std::optional<std::pair<int64_t, int32_t>> got;
    runner_->run(util_Net::PostUUData([&](int64_t s, int32_t c) { got = {s, c}; }));
    // The work advances only as the engine is stepped. The bound turns a request that never ends
    // into a failed expectation instead of a hang.
    for (int i = 0; i < 2000 && !got; ++i) engine_->step();
    EXPECT_TRUE(got.has_value()) << "the registration never finished";
    // Status 0 is expected by no test here, so a registration that never finished cannot pass for
    // a result.
    return got.value_or(std::pair<int64_t, int32_t>{0, 0});
  }
  // Sends one signed request and validates the reply. `step8` picks the rule for a reported
  // failure without a detail code: true gives code 20000, false leaves it 0.
  util_Net::SignedResult signedAt(ScriptedServer& server, bool step8) {
    Settings::active().serverUrl = server.url();
    auto req = util_Net::postSigned("app_updataGoodItemTiara.php", {{"infoNo", "5000000000"}});
    for (int i = 0; i < 2000 && !req->done; ++i) engine_->step();
    EXPECT_TRUE(req->done);
    return util_Net::validateSigned(*req, step8);
  }
  // Builds a correctly signed reply. `g_uuid` is read at the call, so registered() must come
  // first. The default time is 100 seconds after the pinned clock, so a valid reply passes only if
  // its key is checked against its own `sendtime`, not the request's.
  std::string signedReply(const std::string& extra, int64_t time = 1'700'000'100, bool upper = false) {
    std::string key = md5Hex(std::to_string(time) + util_Net::g_uuid + Settings::active().checkKey);
    // Changes only the letters a to f of the digest, giving a key that differs in case alone.
    if (upper)
      for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    // `extra` is raw member text that must be empty or end in a comma: `"errorstatus":0,` gives
    // `{"errorstatus":0,"chkKey":"...","sendtime":1700000100}`.
    return "{" + extra + "\"chkKey\":\"" + key + "\",\"sendtime\":" + std::to_string(time) + "}";
  }

  std::filesystem::path dir_;
  std::unique_ptr<Engine> engine_;
  // Belongs to the scene, so it is valid only while `engine_` lives.
  Runner* runner_ = nullptr;
};

// A loopback port with nothing listening on it: connections are refused at once.
std::string deadUrl() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind() lets the system choose a free one; getsockname() then
  // reads it back. listen() is never called, and closing the socket gives the port up.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/tiara/";
}

}  // namespace

// An id is adopted only if none is stored, the reply has `isInitApp` 1 and `errorstatus` is 0. A
// failure without a stored id gives code 30000. With one, it gives the server's `errorstatus`
// under maintenance (10000) and 20000 for a refused or malformed reply.
TEST_F(NetTest, RegistrationAdoptionRules) {
  struct Case {
    const char* what;
    const char* storedId;  // "" = a fresh installation
    const char* reply;
    int64_t status;
    int32_t code;
    const char* idAfter;
  } cases[] = {
      {"fresh, issued", "",
       R"({"retstatus":1,"errorstatus":0,"isInitApp":1,"versionChk":"var.1","uuid":"a1","accountID":7})", 1, 0, "a1"},
      {"fresh, not issued", "",
       R"({"retstatus":1,"errorstatus":0,"isInitApp":0,"versionChk":"var.1","uuid":"a1","accountID":7})", -1, 30000,
       ""},
      {"stored, other id in reply", "old",
       R"({"retstatus":1,"errorstatus":0,"isInitApp":1,"versionChk":"var.1","uuid":"new","accountID":7})", 1, 0, "old"},
      {"stored, maintenance", "old",
       R"({"retstatus":1,"errorstatus":10000,"isInitApp":0,"versionChk":"var.1","uuid":"old","accountID":7})", -1,
       10000, "old"},
      {"stored, refused", "old", R"({"retstatus":0,"errorstatus":0})", -1, 20000, "old"},
      {"fresh, maintenance", "",
       R"({"retstatus":1,"errorstatus":10000,"isInitApp":1,"versionChk":"var.1","uuid":"a1","accountID":7})", -1, 30000,
       ""},
      {"fresh, refused", "", R"({"retstatus":0})", -1, 30000, ""},
      {"stored, key missing", "old",
       R"({"retstatus":1,"errorstatus":0,"isInitApp":0,"versionChk":"var.1","uuid":"old"})", -1, 20000, "old"},
      {"stored, not JSON", "old", "<html>busy</html>", -1, 20000, "old"},
      {"stored, wrong type", "old",
       R"({"retstatus":"1","errorstatus":0,"isInitApp":0,"versionChk":"var.1","uuid":"old","accountID":7})", -1, 20000,
       "old"},
  };
  ScriptedServer server;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one engine. Without clearing both the globals and the preferences, the "a1"
    // adopted by the first case would make the second, a fresh one, look registered.
    util_Net::resetState();
    engine_->prefs().clear();
    if (*c.storedId) registered(c.storedId);
    server.answer = c.reply;
    auto [status, code] = registerAt(server.url());
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(util_Net::g_uuid, c.idAfter);
    EXPECT_EQ(engine_->prefs().getString(util_Net::KEY_UUID), c.idAfter);
    // Follows whether an id is held, not the status: "stored, refused" ends with status -1 and
    // still expects 1.
    EXPECT_EQ(util_Net::g_isStart, *c.idAfter ? 1 : 0);
  }
}

TEST_F(NetTest, RegistrationSendsItsFieldsInOrder) {
  ScriptedServer server;
  server.answer = R"({"retstatus":1,"errorstatus":0,"isInitApp":1,"versionChk":"var.1","uuid":"a1","accountID":7})";
  registerAt(server.url());
  EXPECT_EQ(server.lastPath, "/tiara/app_init.php");
  EXPECT_EQ(server.lastQuery, "1700000000");
  // rfind() with position 0 looks only at the start, so this is a prefix test. The id is sent even
  // when empty, as on a first launch.
  EXPECT_EQ(server.lastBody.rfind("uuid=&osInfo=", 0), 0u) << server.lastBody;
  EXPECT_NE(server.lastBody.find("&sendtime=1700000000&OS=20"), std::string::npos) << server.lastBody;
  EXPECT_EQ(util_Net::DATA_versionChk_server, "var.1");
  EXPECT_EQ(util_Net::g_accountID, 7);
  EXPECT_EQ(engine_->prefs().getInt(util_Net::KEY_isInit), 1);
}

TEST_F(NetTest, WithoutNetwork) {
  // First launch: no id comes, so the gallery stays closed.
  EXPECT_EQ(registerAt(deadUrl()), (std::pair<int64_t, int32_t>{-1, 30000}));
  EXPECT_EQ(util_Net::g_uuid, "");
  EXPECT_EQ(util_Net::g_isStart, 0);
  // A stored id survives, and the request counts as finished for this process.
  registered("old");
  EXPECT_EQ(registerAt(deadUrl()), (std::pair<int64_t, int32_t>{-1, 20000}));
  EXPECT_EQ(util_Net::g_uuid, "old");
  // Opening depends on the stored id alone, so it is 1 although the request failed with -1.
  EXPECT_EQ(util_Net::g_isStart, 1);
  EXPECT_EQ(util_Net::DATA_versionChk_server, "");
}

TEST_F(NetTest, SignedEnvelope) {
  registered("dev42");
  ScriptedServer server;
  server.answer = signedReply(R"("errorstatus":0,)");
  signedAt(server, true);
  EXPECT_EQ(server.lastBody.rfind("uuid=dev42&chkKey=", 0), 0u) << server.lastBody;
  // The key covers the pinned send time, the id and the check key, joined in that order with
  // nothing between.
  EXPECT_EQ(server.fields["chkKey"], md5Hex("1700000000dev42" + Settings::active().checkKey));
  EXPECT_EQ(server.fields["sendtime"], "1700000000");
  EXPECT_EQ(server.fields["infoNo"], "5000000000");
  // The request's own fields come after the envelope. This needs the raw body, since `fields` has
  // lost the order.
  EXPECT_NE(server.lastBody.find("&sendtime=1700000000&infoNo=5000000000"), std::string::npos);
}

// Status alone does not mean success: a reply that cannot be verified gives status 1 with code
// 20000, so a caller has to look at both. A verified reply's `errorstatusSub` comes through as the
// code, as 10000 does beside status 1.
TEST_F(NetTest, SignedReplyValidation) {
  registered("dev42");
  struct Case {
    const char* what;
    std::string reply;
    bool step8;
    int64_t status;
    int32_t code;
  };
  // signedReply() runs while this table is built, so the id has to be registered above it. "key of
  // another time" signs 1700000101 but states 1700000100; `0.0` is refused because it is not an
  // integer, though it equals 0.
  const Case cases[] = {
      {"valid", signedReply(R"("errorstatus":0,)"), true, 1, 0},
      {"upper-case check key", signedReply(R"("errorstatus":0,)", 1'700'000'100, true), true, 1, 20000},
      {"detail code with success", signedReply(R"("errorstatus":0,"errorstatusSub":10000,)"), true, 1, 10000},
      {"failure, list rule", signedReply(R"("errorstatus":1,"errorstatusSub":0,)"), true, -1, 20000},
      {"failure, upload rule", signedReply(R"("errorstatus":1,"errorstatusSub":0,)"), false, -1, 0},
      {"no errorstatus", signedReply(""), true, 1, 20000},
      {"errorstatus not an integer", signedReply(R"("errorstatus":"0",)"), true, 1, 20000},
      {"fractional errorstatus", signedReply(R"("errorstatus":0.0,)"), true, 1, 20000},
      {"no check key", R"({"errorstatus":0,"sendtime":1700000100})", true, 1, 20000},
      {"no sendtime", R"({"errorstatus":0,"chkKey":"x"})", true, 1, 20000},
      {"key of another time",
       "{\"errorstatus\":0,\"chkKey\":\"" + md5Hex("1700000101dev42" + Settings::active().checkKey) +
           "\",\"sendtime\":1700000100}",
       true, 1, 20000},
      {"empty body", "", true, 1, 20000},
      {"not an object", "[1,2]", true, 1, 20000},
  };
  ScriptedServer server;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.answer = c.reply;
    auto r = signedAt(server, c.step8);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.code, c.code);
  }
}

TEST(DesignLinkAddress, TheSiteIsTheBaseUrlWithoutItsScriptsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:8765/tiara/", "http://127.0.0.1:8765"},
      {"http://127.0.0.1:8765/tiara", "http://127.0.0.1:8765"},
      {"https://gallery.example/tiara//", "https://gallery.example"},
      {"https://example.org/apps/lumitrove/tiara/", "https://example.org/apps/lumitrove"},  // behind a prefix
      {"http://host:1/mytiara/", "http://host:1/mytiara"},  // only a whole "tiara" segment goes
      {"http://host:1/", "http://host:1"},
  };
  for (const auto& [base, site] : cases) EXPECT_EQ(util_Net::siteUrl(base), site) << base;

  // This test has no fixture to reload the settings, so it puts the shared address back itself.
  const std::string kept = Settings::active().serverUrl;
  Settings::active().serverUrl = "http://127.0.0.1:8765/tiara/";
  // The number is above 4294967295, so one cut to 32 bits would give another link.
  EXPECT_EQ(util_Net::designLink(5000000000), "http://127.0.0.1:8765/d/5000000000");
  Settings::active().serverUrl = kept;
}
