#pragma once
// One line per request, in the combined format that log tools read (or as JSON lines):
// the client (as ClientAddress resolved it), the time, the request line with its query, the
// status, the reply's bytes, the referrer, the user agent and the duration in seconds. Bytes
// a client chose (target, referrer, user agent) are escaped, so no line can be forged. It
// never holds form fields, so no device id or check key reaches it. Also takes the server's
// notes on refused and failed requests. Safe to call from several threads.
// Request lines are gathered per thread and written together at least every kFlushMillis (or
// once kFlushBytes wait in one thread's share), so a request costs no write(2) and no lock that
// another thread holds; a note goes out at once, with every request line before it. Each write
// goes to a descriptor opened for appending and holds whole lines, so lines of different
// threads may stand up to kFlushMillis out of order. What waits when the process is killed is
// lost; a normal exit, and flush(), write it.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/Result.h"
#include "server/base/ServerConfig.h"
#include "server/base/ThreadShards.h"

class AccessLog {
 public:
  static constexpr int kFlushMillis = 100;
  static constexpr size_t kFlushBytes = size_t{32} * 1024;

  // combined: 127.0.0.1 - - [02/Jan/2027:09:31:22 +0000] "GET /d/7?x=1 HTTP/1.1" 200 512 "-" "curl/7.88" 0.001
  // json: {"time":"2027-01-02T09:31:22Z","client":"127.0.0.1","method":"GET",...} (one object a line)
  using Format = AccessLogFormat;

  struct Request {
    std::string_view client, method, target, protocol;  // method "-": no request line was read
    int status = 0;
    size_t bytes = 0;
    int64_t micros = 0;
    std::string_view referrer, userAgent;  // "" when not sent
  };

  // "stderr", "" (off) or a file appended to.
  static Result<std::unique_ptr<AccessLog>> open(const std::string& target, Format format = Format::kCombined);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void request(const Request& r);
  void note(const std::string& line);
  // Writes every line waiting now.
  void flush() { writeAll(); }
  // Writes what waits, then goes on in a new file of the same name (the old one was moved away
  // by a log rotation); nothing for stderr. Lines being written meanwhile land whole in one
  // file or the other.
  Status reopen();

 private:
  AccessLog() = default;
  // Adds a line to the thread's share; writes that share when enough waits.
  void add(std::string_view line);
  // Writes every share, then `last`.
  void writeAll(std::string_view last = {});
  void writeOut(std::string_view bytes) const;
  void flushEvery();

  std::string path_;  // of a file target
  Format format_ = Format::kCombined;
  int fd_ = -1;  // -1: off. A reopen replaces the file behind it, never the number.
  bool ownsFd_ = false;
  ThreadShards<std::string> waiting_;
  std::mutex flusherMutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by flusherMutex_
  std::thread flusher_;
};
