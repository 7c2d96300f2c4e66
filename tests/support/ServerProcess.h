#pragma once
// Starts the real lumitrove-server on a free loopback port with a fresh SQLite file (or the
// database and settings a test gives), its standard error in WORKDIR/server.log, and stops it
// with SIGTERM when the test ends. The including target defines LUMITROVE_SERVER_BIN.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

class ServerProcess {
 public:
  struct Options {
    std::string db;                 // empty: WORKDIR/server.db
    std::vector<std::string> args;  // more options (--settings FILE, ...)
  };

  explicit ServerProcess(const std::filesystem::path& workDir, Options options = {})
      : db_(options.db.empty() ? "sqlite:" + (workDir / "server.db").string() : options.db),
        log_((workDir / "server.log").string()) {
    port_ = freePort();
    std::vector<std::string> args = {LUMITROVE_SERVER_BIN, "--listen", "127.0.0.1:" + std::to_string(port_), "--db",
                                     db_};
    args.insert(args.end(), options.args.begin(), options.args.end());
    pid_ = fork();
    if (pid_ == 0) {
      FILE* f = freopen(log_.c_str(), "w", stderr);
      (void)f;
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(LUMITROVE_SERVER_BIN, argv.data());
      _exit(127);
    }
    for (int i = 0; i < 500 && !accepting() && running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Sends `sig` (unless the process has ended) and waits for the process; its wait status.
  int stop(int sig = SIGTERM) {
    if (running()) {
      kill(pid_, sig);
      waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return status_;
  }
  void signal(int sig) const {
    if (!ended_) kill(pid_, sig);
  }
  bool running() {
    if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_ && pid_ > 0;
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tiara/"; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::string& db() const { return db_; }
  // What the server wrote to its standard error so far.
  std::string log() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // An operator command on the same database ("hide 3"); its exit status.
  int admin(const std::string& args) const {
    const std::string cmd =
        std::string(LUMITROVE_SERVER_BIN) + " --db '" + db_ + "' admin " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int port() const { return port_; }
  bool accepting() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = address(port_);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  }

 private:
  static sockaddr_in address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
  }
  static int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = address(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }
  std::string db_, log_;
  pid_t pid_ = -1;
  int status_ = -1;  // the wait status once ended
  bool ended_ = false;
  int port_ = 0;
};
