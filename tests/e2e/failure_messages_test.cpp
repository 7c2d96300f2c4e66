// Guards against messages that do not tell problems apart: the app run against a malformed
// server URL, another scheme, a host that does not resolve, a port that refuses, and a server
// that answers another path with 404 must each say on the command line which of these it met
// (the in-app text stays "Server connection failure", tested with the gallery); a --size out of
// range must name the range; a data folder that cannot be made must be named, and the app
// must run on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppRunner.h"
#include "ServerProcess.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loopback port that is bound but not listening: connections to it are refused.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(FailureMessages, TheCommandLineSaysWhichServerProblemItWas) {
  AppRunner app("failure-messages");
  RefusingPort refusing;
  ServerProcess server(app.workDir());
  const std::string root = server.url().substr(0, server.url().size() - std::string("tiara/").size());
  struct Case {
    std::string server, says;
  } cases[] = {
      {"127.0.0.1:8765/tiara/", "malformed URL"},
      {"'http://exa mple/tiara/'", "malformed URL"},
      {"ftp://127.0.0.1/tiara/", "unsupported scheme"},
      {"http://lumitrove.invalid/tiara/", "unreachable host"},
      {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/tiara/", "refused connection"},
      {root + "no-such-folder/", "unexpected reply (HTTP 404)"},
  };
  for (const auto& c : cases) {
    auto r = app.run("wait 0.5\n", "--server " + c.server);
    EXPECT_EQ(r.exitCode, 0) << c.server << ": " << r.err;
    EXPECT_NE(r.err.find("the gallery server "), std::string::npos) << c.server << ": " << r.err;
    EXPECT_NE(r.err.find(": " + c.says), std::string::npos) << c.server << ": " << r.err;
  }
  // The working server: no complaint.
  auto r = app.run("wait 0.5\n", "--server " + server.url());
  EXPECT_EQ(r.err.find("the gallery server"), std::string::npos) << r.err;
}

TEST(FailureMessages, SizeAndDataFolderProblemsAreNamed) {
  AppRunner app("failure-messages-local");
  for (const char* size : {"10x10", "9000x100", "big"}) {
    auto r = app.run("wait 0.1\n", std::string("--size ") + size);
    EXPECT_EQ(r.exitCode, 2) << size;
    EXPECT_NE(r.err.find("from 16 to 8192"), std::string::npos) << size << ": " << r.err;
    EXPECT_NE(r.err.find(size), std::string::npos) << size << ": " << r.err;
  }
  // A data folder below a file cannot be made; the app runs on and says which folder it is.
  const auto blocked = app.workDir() / "a-file" / "data";
  std::ofstream(app.workDir() / "a-file") << "x";
  std::ofstream(app.workDir() / "blocked.txt") << "wait 0.2\nprint text m_obj_msgPanel/m_expText\n";
  const auto err = app.workDir() / "blocked.err", out = app.workDir() / "blocked.out";
  const int status = std::system(
      (std::string(LUMITROVE_BIN) + " --headless --server http://127.0.0.1:9/tiara/ --data-dir '" + blocked.string() +
       "' --script '" + (app.workDir() / "blocked.txt").string() + "' >'" + out.string() + "' 2>'" + err.string() + "'")
          .c_str());
  const std::string said = slurp(err);
  EXPECT_EQ(status, 0) << said;
  EXPECT_NE(said.find("the data folder " + blocked.string() + " cannot be used"), std::string::npos) << said;
}

}  // namespace
