#pragma once
// A real nginx in front of a test server, running the shipped deploy/nginx/lumitrove.conf with
// only its addresses changed: TLS on a loopback port with a certificate made for the test
// process, the upstream pointed at the test server. The protocol suite runs through it when
// LUMI_VIA_NGINX is set.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/ReadFile.h"

extern char** environ;

class NginxFront {
 public:
  static bool wanted() {
    const char* v = std::getenv("LUMI_VIA_NGINX");
    // Unset, empty and "0" mean no; any other text, even "false", means yes.
    return v && *v && std::string(v) != "0";
  }

  // Starts nginx for the server on `backendPort`; check error() afterwards.
  explicit NginxFront(int backendPort) { start(backendPort); }
  ~NginxFront() {
    // A pid of -1 must never reach kill(), which would then signal every process this user may
    // signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // The certificate nginx shows (made for localhost, signed by itself): a client that trusts
  // it as its authority verifies the connection as it would a real one.
  std::string certificate() const { return (dir_ / "cert.pem").string(); }

 private:
  void start(int backendPort) {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("lumi-nginx-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    if (!makeCertificate()) return;
    port_ = freePort();
    auto conf = readWholeFile(std::string(LUMITROVE_SOURCE_DIR) + "/deploy/nginx/lumitrove.conf");
    if (!conf) return fail("cannot read deploy/nginx/lumitrove.conf");
    std::string text = conf.value();
    const std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
    // Each line must be there: the test runs the shipped file, not a copy of it.
    const std::pair<std::string, std::string> edits[] = {
        {"    listen 443 ssl;\n", "    listen 127.0.0.1:" + std::to_string(port_) + " ssl;\n"},
        {"    listen [::]:443 ssl;\n", ""},
        {"    listen 80;\n", "    listen 127.0.0.1:" + std::to_string(freePort()) + ";\n"},
        {"    listen [::]:80;\n", ""},
        {"/etc/letsencrypt/live/gallery.example.org/fullchain.pem", cert},
        {"/etc/letsencrypt/live/gallery.example.org/privkey.pem", key},
        {"    server 127.0.0.1:8765;\n", "    server 127.0.0.1:" + std::to_string(backendPort) + ";\n"},
    };
    // Every occurrence: the server line stands in each upstream.
    for (const auto& [from, to] : edits) {
      size_t at = text.find(from);
      if (at == std::string::npos) return fail("deploy/nginx/lumitrove.conf has no line \"" + from + "\"");
      for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    }
    const std::string d = dir_.string();
    std::ofstream(dir_ / "site.conf") << text;
    std::ofstream(dir_ / "nginx.conf") << "worker_processes 1;\ndaemon off;\npid " << d << "/nginx.pid;\nerror_log "
                                       << d << "/error.log;\nevents { worker_connections 1024; }\nhttp {\n"
                                       << "  access_log off;\n  client_body_temp_path " << d << "/body;\n"
                                       << "  proxy_temp_path " << d << "/proxy;\n  fastcgi_temp_path " << d
                                       << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n  scgi_temp_path " << d
                                       << "/scgi;\n  include " << d << "/site.conf;\n}\n";
    const std::string bin = std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    const std::string confPath = d + "/nginx.conf";
    const char* argv[] = {bin.c_str(), "-p", d.c_str(), "-c", confPath.c_str(), "-e", "/dev/null", nullptr};
    if (posix_spawnp(&pid_, bin.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      return fail("cannot start nginx (is nginx-light installed?)");
    for (int i = 0; i < 200; ++i) {
      if (listening(port_)) return;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        auto log = readWholeFile(d + "/error.log");
        return fail("nginx exited: " + (log ? log.value() : std::string()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    fail("nginx does not listen on its port");
  }

  void fail(std::string message) { error_ = std::move(message); }

  bool makeCertificate() {
    const std::string d = dir_.string();
    // -nodes leaves the key unencrypted, so nginx can start without a passphrase.
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=localhost -keyout " +
        d + "/key.pem -out " + d + "/cert.pem >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      fail("openssl could not make a test certificate");
      return false;
    }
    return true;
  }
  static int freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The bind above asked for port 0, so the kernel chose one; getsockname reads which.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }
  static bool listening(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};
