#include "server/AccessLog.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>

Result<std::unique_ptr<AccessLog>> AccessLog::open(const std::string& target) {
  std::unique_ptr<AccessLog> log(new AccessLog());
  if (target.empty()) return log;
  log->enabled_ = true;
  if (target == "stderr") {
    log->toStderr_ = true;
    return log;
  }
  log->file_.open(target, std::ios::app);
  if (!log->file_) return Error{"cannot open the access log " + target};
  return log;
}

void AccessLog::write(const std::string& line) {
  if (!enabled_) return;
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(mutex_);
  std::ostream& out = toStderr_ ? std::cerr : static_cast<std::ostream&>(file_);
  out << stamp << ' ' << line << '\n';
  out.flush();
}

void AccessLog::request(const std::string& method, const std::string& path, int status, size_t bytes,
                        int64_t micros) {
  if (!enabled_) return;
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3fms", static_cast<double>(micros) / 1000.0);
  write(method + ' ' + path + ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + "B " + duration);
}

void AccessLog::note(const std::string& line) { write("note " + line); }
