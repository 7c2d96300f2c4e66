#pragma once
// A real lumitrove-server in the test process: a fresh database (a temporary SQLite file, or a
// schema of its own in the PostgreSQL named by LUMI_PG_URL), the real HTTP stack on an
// ephemeral loopback port, and a clock the test moves. Requests go through httplib::Client,
// straight to the server or, with LUMI_VIA_NGINX set, over TLS through the shipped nginx
// configuration (NginxFront).
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "server/base/ServerConfig.h"
#include "server/http/AccessLog.h"
#include "server/http/StaticSite.h"
#include "server/pages/DesignPictures.h"
#include "server/protocol/Signature.h"
#include "server/service/GalleryServer.h"
#include "server/service/GalleryService.h"
#include "server/store/Store.h"
#include "tests/server/NginxFront.h"

enum class Backend { kSqlite, kPostgres };

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

// Form fields in order; a name may repeat.
using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string formEncode(const Fields& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    for (const std::string* s : {&k, &v}) {
      for (unsigned char c : *s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
          out += static_cast<char>(c);
        } else {
          out += '%';
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
      }
      if (s == &k) out += '=';
    }
  }
  return out;
}

// A valid upload form for a design with `jewels` catalogue jewels.
inline Fields designForm(const PartsCatalogue& catalogue, int jewels, int salt = 0) {
  Fields f = {{"baseID", std::to_string(catalogue.bases.front().id)}, {"basecolorType", "2"}};
  const char* channels[] = {"baseColor1_r", "baseColor1_g", "baseColor1_b", "baseColor2_r", "baseColor2_g",
                            "baseColor2_b", "baseColor3_r", "baseColor3_g", "baseColor3_b"};
  for (int i = 0; i < 9; ++i) f.emplace_back(channels[i], std::to_string((i * 11111 + salt) % 100001));
  f.emplace_back("jitemCnt", std::to_string(jewels));
  for (int j = 0; j < jewels; ++j) {
    std::string n = std::to_string(j);
    f.emplace_back("jwitemID" + n, std::to_string(catalogue.jewels[j % catalogue.jewels.size()].id));
    f.emplace_back("jwitemColortype" + n, "1");
    f.emplace_back("jwscale" + n, std::to_string(15000 + j));
    f.emplace_back("jwrotate" + n, std::to_string(-500000 * (j % 3)));
    f.emplace_back("jwposX" + n, std::to_string(-80000000 + j * 1000 + salt));
    f.emplace_back("jwposY" + n, std::to_string(133100000 - j));
    f.emplace_back("jwitemColor1_r" + n, "100000");
    f.emplace_back("jwitemColor1_g" + n, std::to_string(j));
    f.emplace_back("jwitemColor1_b" + n, "0");
    f.emplace_back("jwitemColor2_r" + n, "1");
    f.emplace_back("jwitemColor2_g" + n, "2");
    f.emplace_back("jwitemColor2_b" + n, "3");
  }
  return f;
}

// A database of its own for one test, dropped afterwards.
class TestDatabase {
 public:
  explicit TestDatabase(Backend backend) : backend_(backend) {
    static std::atomic<int> counter{0};
    std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
                      std::to_string(std::random_device{}() % 100000);
    if (backend == Backend::kSqlite) {
      dir_ = std::filesystem::temp_directory_path() / ("lumi-server-test-" + tag);
      std::filesystem::create_directories(dir_);
      url_ = "sqlite:" + (dir_ / "gallery.db").string();
      return;
    }
    const char* pg = std::getenv("LUMI_PG_URL");
    if (!pg || !*pg) return;
    base_ = pg;
    schema_ = "test_" + tag;
    pqxx::connection c(base_);
    pqxx::work w(c);
    w.exec("CREATE SCHEMA " + w.quote_name(schema_));
    w.commit();
    url_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
  }
  ~TestDatabase() {
    if (backend_ == Backend::kSqlite) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    } else if (!schema_.empty()) {
      try {
        pqxx::connection c(base_);
        pqxx::work w(c);
        w.exec("DROP SCHEMA " + w.quote_name(schema_) + " CASCADE");
        w.commit();
      } catch (...) {
      }
    }
  }
  // Empty when PostgreSQL is wanted but LUMI_PG_URL is not set.
  const std::string& url() const { return url_; }

 private:
  Backend backend_;
  std::filesystem::path dir_;
  std::string base_, schema_, url_;
};

inline constexpr const char* kNoPostgres =
    "LUMI_PG_URL is not set: run the tests with `make test` (scripts/run-tests.sh starts a PostgreSQL "
    "and exports it), or `source scripts/postgres.sh; LUMI_PG_PORT=55500 pg_start` first.";

class ServerHarness {
 public:
  struct Reply {
    int status = 0;
    Json json;
    std::string contentEncoding;
    std::string retryAfter;
    std::string body;  // as received
  };

  // Opens the database and starts serving (the browser app's files too, given a site; the
  // drawings of designs too, given picture options); check ok() (ASSERT) before use.
  ServerHarness(Backend backend, ServerConfig config, const StaticSite* site = nullptr,
                std::optional<DesignPictures::Options> pictures = std::nullopt)
      : db_(backend), config_(std::move(config)) {
    if (db_.url().empty()) {
      error_ = kNoPostgres;
      return;
    }
    if (NginxFront::wanted()) config_.trustedProxies.push_back("127.0.0.1");
    auto cat = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
    if (!cat) {
      error_ = cat.error();
      return;
    }
    catalogue_ = std::move(cat.value());
    auto store = Store::open(db_.url(), GalleryService::connectionsFor(config_));
    if (!store) {
      error_ = store.error();
      return;
    }
    store_ = std::move(store.value());
    auto log = AccessLog::open(config_.accessLog, config_.accessLogFormat);
    if (!log) {
      error_ = log.error();
      return;
    }
    log_ = std::move(log.value());
    now_ = GalleryService::systemClock()();
    service_ = std::make_unique<GalleryService>(
        config_, catalogue_, *store_, [this] { return now_.load(); },
        [this](const std::string& line) { log_->note(line); });
    server_ = std::make_unique<GalleryServer>(config_, *service_, *log_);
    if (site) server_->serveSite(*site);
    if (pictures) {
      auto art = ArtLibrary::load(ArtLibrary::folderOf(PartsCatalogue::defaultPath().value()), catalogue_);
      if (!art) {
        error_ = art.error();
        return;
      }
      pictures_ = std::make_unique<DesignPictures>(*store_, std::move(art.value()), *pictures);
      server_->servePictures(*pictures_);
    }
    auto port = server_->bind("127.0.0.1:0");
    if (!port) {
      error_ = port.error();
      return;
    }
    port_ = port.value();
    thread_ = std::thread([this] { server_->run(); });
    if (NginxFront::wanted()) {
      nginx_ = std::make_unique<NginxFront>(port_);
      if (!nginx_->error().empty()) error_ = nginx_->error();
    }
  }
  ~ServerHarness() {
    nginx_ = nullptr;
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // The settings the tests run with: the shipped file, logging off.
  static ServerConfig defaultConfig() {
    auto c = ServerConfig::load(ServerConfig::defaultPath().value());
    EXPECT_TRUE(c) << c.error();
    ServerConfig config = c ? c.value() : ServerConfig{};
    config.accessLog = "";
    config.threads = 4;
    return config;
  }

  bool ok() const { return error_.empty(); }
  int port() const { return port_; }
  GalleryServer& gallery() { return *server_; }
  GalleryService& service() { return *service_; }
  DesignPictures& pictures() { return *pictures_; }
  const std::string& error() const { return error_; }
  Store& store() { return *store_; }
  // The database's URL, for a second store on it (another server, an operator command).
  const std::string& dbUrl() const { return db_.url(); }
  const PartsCatalogue& catalogue() const { return catalogue_; }
  const ServerConfig& config() const { return config_; }
  int64_t now() const { return now_; }
  void advance(int64_t seconds) { now_ += seconds; }

  // A GET as a browser sends it: straight to the server, or through nginx when it is in front.
  // Bodies are left as sent (no decompression).
  httplib::Result get(const std::string& path, httplib::Headers headers = {}) {
    httplib::Client cli(nginx_ ? "https://127.0.0.1:" + std::to_string(nginx_->port())
                               : "http://127.0.0.1:" + std::to_string(port_));
    if (nginx_) cli.enable_server_certificate_verification(false);
    cli.set_decompress(false);
    return cli.Get(path, headers);
  }
  bool throughNginx() const { return nginx_ != nullptr; }

  Reply postRaw(const std::string& script, const std::string& body, bool gzip = false, httplib::Headers headers = {}) {
    httplib::Client cli(nginx_ ? "https://127.0.0.1:" + std::to_string(nginx_->port())
                               : "http://127.0.0.1:" + std::to_string(port_));
    if (nginx_) cli.enable_server_certificate_verification(false);
    cli.set_decompress(false);
    if (gzip) headers.emplace("Accept-Encoding", "gzip");
    const char* join = script.find('?') == std::string::npos ? "?" : "&";
    auto res = cli.Post(("/tiara/" + script + join + "t=" + std::to_string(now_)).c_str(), headers, body,
                        "application/x-www-form-urlencoded");
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.contentEncoding = res->get_header_value("Content-Encoding");
    r.retryAfter = res->get_header_value("Retry-After");
    r.body = res->body;
    if (r.contentEncoding.empty()) r.json = Json::parse(res->body, nullptr, false);
    else r.json = res->body;  // left compressed for the test to inspect
    return r;
  }
  Reply post(const std::string& script, const Fields& fields, httplib::Headers headers = {}) {
    return postRaw(script, formEncode(fields), false, std::move(headers));
  }

  // Registers a new device and returns its id.
  std::string newDevice() {
    auto r = post("app_init.php", {{"uuid", ""}, {"osInfo", "test"}, {"sendtime", std::to_string(now_)}, {"OS", "20"}});
    EXPECT_EQ(r.json.value("retstatus", 0), 1) << r.json.dump();
    return r.json.value("uuid", std::string());
  }

  // The signed envelope for `uuid` at `sendtime` (the server's clock when not given).
  Fields envelope(const std::string& uuid, std::optional<int64_t> sendtime = std::nullopt) const {
    std::string t = std::to_string(sendtime.value_or(now_.load()));
    return {{"uuid", uuid}, {"chkKey", Signature::of(t, uuid, config_.checkKey)}, {"sendtime", t}};
  }
  Reply signedPost(const std::string& script, const std::string& uuid, const Fields& fields,
                   httplib::Headers headers = {}) {
    Fields all = envelope(uuid);
    all.insert(all.end(), fields.begin(), fields.end());
    return post(script, all, std::move(headers));
  }
  // A registration body for `uuid` ("" asks for a new id).
  static std::string registrationBody(const std::string& uuid) {
    return formEncode({{"uuid", uuid}, {"osInfo", "test"}, {"sendtime", "1"}, {"OS", "20"}});
  }
  int64_t devices() {
    auto c = store_->counts();
    EXPECT_TRUE(c) << c.error();
    return c ? c->devices : -1;
  }

  // A valid upload form for a design with `jewels` catalogue jewels.
  Fields designFields(int jewels, int salt = 0) const { return designForm(catalogue_, jewels, salt); }

  // True when the reply carries the signed envelope, signed for `uuid`.
  static testing::AssertionResult signedFor(const Json& reply, const std::string& uuid, const std::string& key) {
    if (!reply.is_object()) return testing::AssertionFailure() << "not a JSON object";
    for (const char* k : {"errorstatus", "errorstatusSub", "sendtime"})
      if (!reply.contains(k) || !reply[k].is_number_integer())
        return testing::AssertionFailure() << "no integer " << k << " in " << reply.dump();
    if (!reply.contains("chkKey") || !reply["chkKey"].is_string())
      return testing::AssertionFailure() << "no chkKey in " << reply.dump();
    std::string expected = Signature::of(std::to_string(reply["sendtime"].get<int64_t>()), uuid, key);
    if (reply["chkKey"] != expected) return testing::AssertionFailure() << "chkKey does not match " << reply.dump();
    return testing::AssertionSuccess();
  }

  // Everything a request could change, as text, for before/after comparisons.
  std::string snapshot() {
    Json j = Json::object();
    auto c = store_->counts();
    if (c) j["counts"] = {c->devices, c->designs, c->hidden, c->likes, c->reports, c->downloads};
    auto page = store_->list(Store::Sort::kNewest, 0, 1000, 0);
    if (page)
      for (const auto& l : page->designs)
        j["designs"].push_back({l.infoNo, l.likes, l.downloads, l.design.jewels.size()});
    auto rep = store_->reported();
    if (rep)
      for (const auto& r : rep.value()) j["reported"].push_back({r.infoNo, r.reports, r.hidden});
    return j.dump();
  }

 private:
  TestDatabase db_;
  ServerConfig config_;
  PartsCatalogue catalogue_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<AccessLog> log_;
  std::atomic<int64_t> now_{0};
  std::unique_ptr<GalleryService> service_;
  std::unique_ptr<DesignPictures> pictures_;  // before the server, whose handlers use it
  std::unique_ptr<GalleryServer> server_;
  std::thread thread_;
  std::unique_ptr<NginxFront> nginx_;
  int port_ = 0;
  std::string error_;
};
