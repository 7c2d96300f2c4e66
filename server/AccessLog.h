#pragma once
// One line per request: time, method, path without its query, status, reply bytes and
// duration. It never holds form fields, so no device id or check key reaches it. Also takes
// the server's notes on refused and failed requests. Safe to call from several threads.
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Result.h"

class AccessLog {
 public:
  // "stderr", "" (off) or a file appended to.
  static Result<std::unique_ptr<AccessLog>> open(const std::string& target);

  void request(const std::string& method, const std::string& path, int status, size_t bytes, int64_t micros);
  void note(const std::string& line);

 private:
  AccessLog() = default;
  void write(const std::string& line);

  bool enabled_ = false;
  bool toStderr_ = false;
  std::ofstream file_;
  std::mutex mutex_;
};
