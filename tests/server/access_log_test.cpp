// Guards the access log against: request lines that never reach the file while the server runs
// (gathered but not written), a note written before the request lines that came first, lines
// lost when the log is closed, lines cut or run together, and durations printed wrongly
// (under a millisecond, or with their thousandths dropped).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http/AccessLog.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines without their time stamps.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.size() > 21 ? line.substr(19, 2) : "", "Z ") << line;
    lines.push_back(line.size() > 21 ? line.substr(21) : line);
  }
  return lines;
}

class AccessLogTest : public testing::Test {
 protected:
  void SetUp() override {
    path = testing::TempDir() + "/lumi-access-log-" + std::to_string(getpid()) + ".log";
    std::remove(path.c_str());
    auto opened = AccessLog::open(path);
    ASSERT_TRUE(opened) << opened.error();
    log = std::move(opened.value());
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
  std::unique_ptr<AccessLog> log;
};

TEST_F(AccessLogTest, LinesAreWholeInOrderAndWrittenSoonANoteAtOnce) {
  log->request("POST", "/tiara/app_init.php", 200, 123, 1234);
  log->request("GET", "/gallery", 304, 0, 5);
  log->note("refused: a bad signature");
  const std::vector<std::string> expected = {"POST /tiara/app_init.php 200 123B 1.234ms", "GET /gallery 304 0B 0.005ms",
                                             "note refused: a bad signature"};
  EXPECT_EQ(linesOf(readAll(path)), expected) << "a note writes what came before it";

  log->request("GET", "/healthz", 200, 14, 2000999);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (linesOf(readAll(path)).size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(linesOf(readAll(path)).size(), 4u) << "a request line waits no longer than the flush interval";
  EXPECT_EQ(linesOf(readAll(path)).back(), "GET /healthz 200 14B 2000.999ms");
}

TEST_F(AccessLogTest, ManyThreadsLinesAllArriveWholeWhenClosed) {
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) log->request("POST", "/t" + std::to_string(t), 200, size_t(i), 1000);
    });
  for (auto& th : threads) th.join();
  log = nullptr;
  const auto lines = linesOf(readAll(path));
  ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    const int t = line[7] - '0';
    ASSERT_EQ(line, "POST /t" + std::to_string(t) + " 200 " + std::to_string(next[size_t(t)]++) + "B 1.000ms");
  }
}

}  // namespace
