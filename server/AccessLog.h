#pragma once
// One line per request: time, method, path without its query, status, reply bytes and
// duration. It never holds form fields, so no device id or check key reaches it. Also takes
// the server's notes on refused and failed requests. Safe to call from several threads: each
// line goes out in one write(2) to a descriptor opened for appending, which the kernel keeps
// whole, so no lock is held across the write.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Result.h"

class AccessLog {
 public:
  // "stderr", "" (off) or a file appended to.
  static Result<std::unique_ptr<AccessLog>> open(const std::string& target);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void request(const std::string& method, const std::string& path, int status, size_t bytes, int64_t micros);
  void note(const std::string& line);

 private:
  AccessLog() = default;
  void write(std::string_view line);

  int fd_ = -1;  // -1: off
  bool ownsFd_ = false;
};
