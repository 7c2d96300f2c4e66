/*
 * The constructor picks a port, forks the server and polls until it takes connections; the
 * destructor signals the child and reaps it. Clients connect through url(), while admin() runs the
 * same binary as a second process on the same database string, so its changes reach the data the
 * running server uses. A server that never came up raises no error here: accepting() tells, by
 * trying one connection.
 */
#pragma once
// Starts the real lumitrove-server on a free loopback port with a fresh SQLite file, and
// stops it with SIGTERM when the test ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

class ServerProcess {
 public:
  explicit ServerProcess(const std::filesystem::path& workDir) : db_("sqlite:" + (workDir / "server.db").string()) {
    port_ = freePort();
    const std::string& db = db_;
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    const std::string log = (workDir / "server.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      FILE* f = freopen(log.c_str(), "w", stderr);
      (void)f;
      execl(LUMITROVE_SERVER_BIN, LUMITROVE_SERVER_BIN, "--listen", listen.c_str(), "--db", db.c_str(), nullptr);
      // Reached only when execl failed. _exit ends the child without running exit handlers or
      // flushing stdio buffers copied from the test process.
      _exit(127);
    }
    // At most 500 tries with 10 ms between them, so about five seconds of sleeping before the
    // constructor returns anyway.
    for (int i = 0; i < 500 && !accepting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~ServerProcess() {
    // After a failed fork pid_ is -1, and kill(-1, ...) would signal every process this user may
    // signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tiara/"; }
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
  std::string db_;
  pid_t pid_ = -1;
  int port_ = 0;
};
