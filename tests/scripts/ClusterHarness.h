#pragma once
// The cluster of scripts/cluster.sh for the tests that run it: started in a folder of its own
// when made, stopped (and the folder removed) when destroyed, with requests through nginx or
// straight to one server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "server/base/ServerConfig.h"
#include "server/protocol/Signature.h"
#include "tests/server/ServerHarness.h"

inline std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline int64_t unixNow() { return GalleryService::systemClock()(); }

inline int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The running cluster, started once for the suite.
class Cluster {
 public:
  static constexpr int kServers = 2;

  // `mode` is put before the folder on cluster.sh's start line ("--patroni" or nothing).
  explicit Cluster(const std::string& mode = "") {
    dir_ = std::filesystem::temp_directory_path() / ("lumi-cluster-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    const char* port = std::getenv("LUMI_CLUSTER_PG_PORT");
    // Registrations and requests all come from 127.0.0.1 here; the per-address limits would
    // stop the test's own devices.
    const std::string settings =
        "\"registerBurst\": 100000, \"registerPerHour\": 100000, \"addressBurst\": 100000, "
        "\"addressPerMinute\": 100000, \"deviceBurst\": 100000, \"devicePerMinute\": 100000, "
        "\"roomsPerMinute\": 100000";
    const std::string cmd = "LUMI_SERVER_BIN=" + shellQuoted(LUMITROVE_SERVER_BIN) +
                            (port ? std::string(" LUMI_CLUSTER_PG_PORT=") + port : std::string()) +
                            " LUMI_CLUSTER_SETTINGS=" + shellQuoted(settings) + " bash " +
                            shellQuoted(std::string(LUMITROVE_SOURCE_DIR) + "/scripts/cluster.sh") + " start " + mode +
                            " " + shellQuoted(dir_.string()) + " " + std::to_string(kServers);
    if (std::system(cmd.c_str()) != 0) {
      error_ = "scripts/cluster.sh start failed (its message is above)";
      return;
    }
    std::ifstream env(dir_ / "cluster.env");
    for (std::string line; std::getline(env, line);) {
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string v = line.substr(eq + 1);
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      env_[line.substr(0, eq)] = v;
    }
    std::istringstream ports(env_["SERVER_PORTS"]);
    for (int p; ports >> p;) serverPorts_.push_back(p);
    auto config = ServerConfig::load(ServerConfig::defaultPath().value());
    auto catalogue = PartsCatalogue::load(PartsCatalogue::defaultPath().value());
    if (!config || !catalogue || serverPorts_.size() != kServers) {
      error_ = "cannot read the settings, the catalogue or DIR/cluster.env";
      return;
    }
    key_ = config->checkKey;
    catalogue_ = std::move(catalogue.value());
  }
  ~Cluster() {
    // A cluster that would not stop leaves its folder behind; there is nothing more to do here.
    [[maybe_unused]] int stopped =
        std::system(("bash " + shellQuoted(std::string(LUMITROVE_SOURCE_DIR) + "/scripts/cluster.sh") + " stop " +
                     shellQuoted(dir_.string()))
                        .c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string& error() const { return error_; }
  // The cluster's folder (DIR of cluster.sh; nginx's certificate is DIR/nginx/cert.pem).
  const std::filesystem::path& dir() const { return dir_; }
  std::string primaryUrl() { return env_["PRIMARY_URL"]; }
  int serverPort(int i) const { return serverPorts_[i]; }
  const std::string& key() const { return key_; }
  const PartsCatalogue& catalogue() const { return catalogue_; }
  // scripts/cluster.sh COMMAND DIR [ARG]
  void script(const std::string& command, const std::string& arg = "") {
    const std::string cmd = "bash " + shellQuoted(std::string(LUMITROVE_SOURCE_DIR) + "/scripts/cluster.sh") + " " +
                            command + " " + shellQuoted(dir_.string()) + " " + arg;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // scripts/cluster.sh COMMAND DIR [ARG]'s output, its last newline cut; nullopt when it failed.
  std::optional<std::string> output(const std::string& command, const std::string& arg = "") {
    const std::string cmd = "bash " + shellQuoted(std::string(LUMITROVE_SOURCE_DIR) + "/scripts/cluster.sh") + " " +
                            command + " " + shellQuoted(dir_.string()) + " " + arg;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return std::nullopt;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // A line of DIR/cluster.env, its quotes removed.
  std::string env(const std::string& key) { return env_[key]; }

  // Through nginx (`server` < 0) or straight to server `server`. status 0: no reply at all.
  struct Reply {
    int status = 0;
    Json json;
  };
  Reply post(int server, const std::string& script, const Fields& fields) {
    std::unique_ptr<httplib::Client> cli;
    if (server < 0) {
      cli = std::make_unique<httplib::Client>("https://127.0.0.1:" + env_["NGINX_PORT"]);
      cli->enable_server_certificate_verification(false);
    } else {
      cli = std::make_unique<httplib::Client>("http://127.0.0.1:" + std::to_string(serverPorts_[server]));
    }
    cli->set_read_timeout(30, 0);
    auto res = cli->Post(("/tiara/" + script).c_str(), formEncode(fields), "application/x-www-form-urlencoded");
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.json = Json::parse(res->body, nullptr, false);
    return r;
  }
  Reply get(int server, const std::string& path) {
    httplib::Client cli("http://127.0.0.1:" + std::to_string(serverPorts_[server]));
    auto res = cli.Get(path.c_str());
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.json = Json::parse(res->body, nullptr, false);
    if (r.json.is_discarded()) r.json = res->body;
    return r;
  }

  // A registered device's id; with `expectIt` false an empty one when the registration fails.
  std::string newDevice(int server, bool expectIt = true) {
    auto r = post(server, "app_init.php", {{"uuid", ""}, {"osInfo", "test"}, {"sendtime", "1"}, {"OS", "20"}});
    if (expectIt) {
      EXPECT_EQ(r.json.value("retstatus", 0), 1) << r.json.dump();
    }
    return r.json.value("retstatus", 0) == 1 ? r.json.value("uuid", std::string()) : std::string();
  }
  Fields signed_(const std::string& uuid, Fields extra) const {
    const std::string t = std::to_string(unixNow());
    Fields f = {{"uuid", uuid}, {"chkKey", Signature::of(t, uuid, key_)}, {"sendtime", t}};
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
  }
  Reply upload(int server, const std::string& uuid, int salt) {
    return post(server, "app_updataTiaraData.php", signed_(uuid, designForm(catalogue_, 3, salt)));
  }
  // Page 1 of the newest designs, six to a page.
  Reply newest(int server, const std::string& uuid) {
    return post(server, "app_getDataListTiara.php",
                signed_(uuid, {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}}));
  }
  static std::vector<int64_t> infoNos(const Json& page) {
    std::vector<int64_t> out;
    for (int i = 0; i < page.value("getCnt", 0); ++i) out.push_back(page["infoNo" + std::to_string(i)]);
    return out;
  }

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::string> env_;
  std::vector<int> serverPorts_;
  std::string key_, error_;
  PartsCatalogue catalogue_;
};

inline bool succeeded(const Cluster::Reply& r) {
  return r.status == 200 && r.json.is_object() && r.json.value("errorstatus", -1) == 0;
}

// Asks `probe` again every 20 ms until it holds or `limit` has passed; true if it held.
template <class F>
inline bool holdsWithin(std::chrono::milliseconds limit, F probe) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
