#pragma once
// One line per request: time, method, path without its query, status, reply bytes and
// duration. It never holds form fields, so no device id or check key reaches it. Also takes
// the server's notes on refused and failed requests. Safe to call from several threads.
// Request lines are gathered per thread and written together at least every kFlushMillis (or
// once kFlushBytes wait in one thread's share), so a request costs no write(2) and no lock that
// another thread holds; a note goes out at once, with every request line before it. Each write
// goes to a descriptor opened for appending and holds whole lines, so lines of different
// threads may stand up to kFlushMillis out of order. What waits when the process is killed is
// lost; a normal exit writes it.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/Result.h"
#include "server/base/ThreadShards.h"

class AccessLog {
 public:
  static constexpr int kFlushMillis = 100;
  static constexpr size_t kFlushBytes = 32 * 1024;

  // "stderr", "" (off) or a file appended to.
  static Result<std::unique_ptr<AccessLog>> open(const std::string& target);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void request(const std::string& method, const std::string& path, int status, size_t bytes, int64_t micros);
  void note(const std::string& line);

 private:
  AccessLog() = default;
  // Adds a stamped line to the thread's share; writes that share when enough waits.
  void add(std::string_view line);
  // Writes every share, then `last`.
  void writeAll(std::string_view last = {});
  void writeOut(std::string_view bytes) const;
  void flushEvery();

  int fd_ = -1;  // -1: off
  bool ownsFd_ = false;
  ThreadShards<std::string> waiting_;
  std::mutex flusherMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by flusherMutex_
  std::thread flusher_;
};
