/*
 * Builds access log lines and appends them to one descriptor. open() decides where the lines go;
 * request() and note() compose the text and hand it to write(), which puts the UTC time in front.
 * While the descriptor is -1, nothing is written.
 */
#include "server/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

Result<std::unique_ptr<AccessLog>> AccessLog::open(const std::string& target) {
  std::unique_ptr<AccessLog> log(new AccessLog());
  if (target.empty()) return log;
  if (target == "stderr") {
    log->fd_ = STDERR_FILENO;
    return log;
  }
  log->fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log->fd_ < 0) return Error{"cannot open the access log " + target + ": " + std::strerror(errno)};
  // Only a file opened here is closed by the destructor; stderr belongs to the process and stays
  // open.
  log->ownsFd_ = true;
  return log;
}

AccessLog::~AccessLog() {
  if (ownsFd_) ::close(fd_);
}

void AccessLog::write(std::string_view line) {
  if (fd_ < 0) return;
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  std::string out;
  out.reserve(n + line.size() + 1);
  out.append(stamp, n).append(line) += '\n';
  // A short write (a full disk) loses the rest of the line; the log is not worth a retry loop.
  while (::write(fd_, out.data(), out.size()) < 0 && errno == EINTR) {
  }
}

void AccessLog::request(const std::string& method, const std::string& path, int status, size_t bytes, int64_t micros) {
  if (fd_ < 0) return;
  // The longest int, size_t and millisecond figures together stay under 64 characters, so n is the
  // length really written. Status 200, 1500 bytes and 2345 micros give " 200 1500B 2.345ms".
  char tail[64];
  const int n =
      std::snprintf(tail, sizeof tail, " %d %zuB %.3fms", status, bytes, static_cast<double>(micros) / 1000.0);
  std::string line;
  line.reserve(method.size() + path.size() + 1 + static_cast<size_t>(n));
  line.append(method).append(" ").append(path).append(tail, static_cast<size_t>(n));
  write(line);
}

void AccessLog::note(const std::string& line) { write("note " + line); }
