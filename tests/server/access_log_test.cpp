// Guards the access log against: request lines that never reach the file while the server runs
// (gathered but not written), a note written before the request lines that came first, lines
// lost when the log is closed, lines cut or run together; a line that log tools cannot read (the
// combined format's fields out of place, a client's quote, backslash or newline in the target,
// referrer or user agent forging a line or a field; a JSON line that is not valid JSON),
// durations printed wrongly; and a reopen (log rotation) that loses lines or keeps writing to
// the file that was moved away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Json.h"
#include "server/http/AccessLog.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

AccessLog::Request request(std::string_view method, std::string_view target, int status, size_t bytes, int64_t micros) {
  return {"192.0.2.7", method, target, "HTTP/1.1", status, bytes, micros, "", "test/1"};
}

// The combined format as log tools parse it, with the duration after it.
const std::regex kCombined(
    R"re(^(\S+) - - \[(\d\d/[A-Z][a-z]{2}/\d{4}:\d\d:\d\d:\d\d \+0000)\] "((?:[^"\\]|\\x[0-9a-f]{2})*)" (\d{3}) (\d+) "((?:[^"\\]|\\x[0-9a-f]{2})*)" "((?:[^"\\]|\\x[0-9a-f]{2})*)" (\d+\.\d{6})$)re");

class AccessLogTest : public testing::Test {
 protected:
  void open(AccessLog::Format format = AccessLog::Format::kCombined) {
    path = testing::TempDir() + "/lumi-access-log-" + std::to_string(getpid()) + ".log";
    std::remove(path.c_str());
    std::remove((path + ".1").c_str());
    auto opened = AccessLog::open(path, format);
    ASSERT_TRUE(opened) << opened.error();
    log = std::move(opened.value());
  }
  void SetUp() override { open(); }
  void TearDown() override {
    log = nullptr;
    std::remove(path.c_str());
    std::remove((path + ".1").c_str());
  }
  std::vector<std::string> linesSoon(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (linesOf(readAll(path)).size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return linesOf(readAll(path));
  }
  std::string path;
  std::unique_ptr<AccessLog> log;
};

TEST_F(AccessLogTest, CombinedLinesAreWholeInOrderAndWrittenSoonANoteAtOnce) {
  log->request(request("POST", "/tiara/app_init.php", 200, 123, 1234));
  log->request({"2001:db8::1", "GET", "/gallery?sort=new&page=2", "HTTP/1.0", 304, 0, 5, "https://a.example/", ""});
  log->request({"192.0.2.8", "-", "", "", 400, 0, 7, "", ""});  // refused before a request line was read
  log->note("refused: a bad signature");
  const auto lines = linesOf(readAll(path));
  ASSERT_EQ(lines.size(), 4u) << "a note writes what came before it";
  struct Fields {
    const char* client;
    const char* requestLine;
    const char* status;
    const char* bytes;
    const char* referrer;
    const char* agent;
    const char* seconds;
  };
  const Fields expected[] = {
      {"192.0.2.7", "POST /tiara/app_init.php HTTP/1.1", "200", "123", "-", "test/1", "0.001234"},
      {"2001:db8::1", "GET /gallery?sort=new&page=2 HTTP/1.0", "304", "0", "https://a.example/", "-", "0.000005"},
      {"192.0.2.8", "-", "400", "0", "-", "-", "0.000007"},
  };
  for (size_t i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, kCombined)) << lines[i];
    const Fields& e = expected[i];
    EXPECT_EQ(m[1], e.client);
    EXPECT_EQ(m[3], e.requestLine);
    EXPECT_EQ(m[4], e.status);
    EXPECT_EQ(m[5], e.bytes);
    EXPECT_EQ(m[6], e.referrer);
    EXPECT_EQ(m[7], e.agent);
    EXPECT_EQ(m[8], e.seconds);
  }
  EXPECT_NE(lines[3].find(" note refused: a bad signature"), std::string::npos) << lines[3];

  log->request(request("GET", "/healthz", 200, 14, 2000999));
  const auto later = linesSoon(5);
  ASSERT_EQ(later.size(), 5u) << "a request line waits no longer than the flush interval";
  EXPECT_NE(later.back().find("\"GET /healthz HTTP/1.1\" 200 14 \"-\" \"test/1\" 2.000999"), std::string::npos);
}

TEST_F(AccessLogTest, WhatAClientWroteCannotForgeALineOrAField) {
  const std::string forged = "x\" 200 1 \"-\" \"-\" 0.1\n6.6.6.6 - - [01/Jan/2027:00:00:00 +0000] \"GET /\\ \xff";
  log->request({"192.0.2.7", "GET", "/a?q=" + forged, "HTTP/1.1", 200, 1, 1, forged, forged});
  log = nullptr;
  const auto lines = linesOf(readAll(path));
  ASSERT_EQ(lines.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, kCombined)) << lines[0];
  EXPECT_EQ(m[1], "192.0.2.7");
  EXPECT_EQ(m[4], "200");
  EXPECT_NE(std::string(m[7]).find("\\x22 200 1 \\x22-\\x22"), std::string::npos) << m[7];

  open(AccessLog::Format::kJson);
  log->request({"192.0.2.7", "GET", "/a?q=" + forged, "HTTP/1.1", 200, 1, 1500, forged, forged});
  log->note("a note with \"quotes\"");
  const auto json = linesOf(readAll(path));
  ASSERT_EQ(json.size(), 2u);
  Json j = Json::parse(json[0], nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << json[0];
  EXPECT_EQ(j["client"], "192.0.2.7");
  EXPECT_EQ(j["method"], "GET");
  EXPECT_EQ(j["status"], 200);
  EXPECT_EQ(j["durationMs"], 1.5);
  EXPECT_EQ(j["target"].get<std::string>().substr(0, 8), "/a?q=x\" ");
  EXPECT_NE(j["time"].get<std::string>().find('T'), std::string::npos);
  EXPECT_EQ(Json::parse(json[1], nullptr, false).value("note", ""), "a note with \"quotes\"");
}

TEST_F(AccessLogTest, ManyThreadsLinesAllArriveWholeWhenClosed) {
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      const std::string target = "/t" + std::to_string(t);
      for (int i = 0; i < kEach; ++i) log->request(request("POST", target, 200, size_t(i), 1000));
    });
  for (auto& th : threads) th.join();
  log = nullptr;
  const auto lines = linesOf(readAll(path));
  ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kCombined)) << line;
    const int t = std::string(m[3])[7] - '0';
    ASSERT_EQ(m[5], std::to_string(next[size_t(t)]++)) << line;
  }
}

TEST_F(AccessLogTest, AReopenAfterARotationLosesNoLineAndWritesTheNewFile) {
  constexpr int kThreads = 4, kEach = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this] {
      for (int i = 0; i < kEach; ++i) log->request(request("GET", "/x", 200, size_t(i), 1));
    });
  std::filesystem::rename(path, path + ".1");  // while the threads write
  ASSERT_TRUE(log->reopen());
  for (auto& th : threads) th.join();
  log->request(request("GET", "/after", 200, 0, 1));
  log = nullptr;
  const auto before = linesOf(readAll(path + ".1")), after = linesOf(readAll(path));
  EXPECT_EQ(before.size() + after.size(), size_t(kThreads * kEach + 1));
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](auto& l) { return l.find("/after") != std::string::npos; }))
      << "the moved file is still written";
  for (const auto* lines : {&before, &after})
    for (const auto& line : *lines) ASSERT_TRUE(std::regex_match(line, kCombined)) << line;
}

}  // namespace
