/*
 * Formats request lines in memory and hands them to write(2) in batches. A line goes from
 * request() through add() into the calling thread's share of waiting_, and reaches the descriptor
 * when that share fills, when the flusher thread comes round, when a note is written or when the
 * destructor runs. With an empty target fd_ stays -1, no thread starts, and request() and note()
 * return at once.
 */
#include "server/http/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

namespace {
// "2026-12-24T01:02:03Z ", made again only when the second changes.
std::string_view stampNow() {
  thread_local std::time_t last = -1;
  thread_local char stamp[32];
  thread_local size_t size = 0;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  if (t != last) {
    // gmtime_r fills a tm of this call's own, so threads don't share gmtime's static buffer.
    std::tm tm{};
    gmtime_r(&t, &tm);
    size = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
    last = t;
  }
  return {stamp, size};
}

char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}
}  // namespace

Result<std::unique_ptr<AccessLog>> AccessLog::open(const std::string& target) {
  // The constructor is private, so make_unique could not reach it.
  std::unique_ptr<AccessLog> log(new AccessLog());
  if (target.empty()) return log;
  if (target == "stderr") {
    log->fd_ = STDERR_FILENO;
  } else {
    log->fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log->fd_ < 0) return Error{"cannot open the access log " + target + ": " + std::strerror(errno)};
    log->ownsFd_ = true;
  }
  // Started last, because the thread reads fd_ without a lock.
  log->flusher_ = std::thread([l = log.get()] { l->flushEvery(); });
  return log;
}

AccessLog::~AccessLog() {
  if (flusher_.joinable()) {
    {
      // flushEvery holds this mutex from testing stopping_ until it waits, so the wake-up cannot
      // fall between the two and be missed.
      std::lock_guard lock(flusherMutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    flusher_.join();
  }
  // After the join, so lines added since the flusher's last round still go out before the
  // descriptor closes.
  if (fd_ >= 0) writeAll();
  if (ownsFd_) ::close(fd_);
}

void AccessLog::flushEvery() {
  std::unique_lock lock(flusherMutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(kFlushMillis));
    // Released during the write, so a slow disk doesn't keep the destructor from setting
    // stopping_.
    lock.unlock();
    writeAll();
    lock.lock();
  }
}

void AccessLog::writeOut(std::string_view bytes) const {
  // A short write (a full disk) loses the rest; the log is not worth a retry loop.
  while (!bytes.empty() && ::write(fd_, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
  }
}

void AccessLog::writeAll(std::string_view last) {
  std::string out;
  waiting_.forEach([&out](std::string& w) {
    out += w;
    w.clear();
  });
  out += last;
  writeOut(out);
}

void AccessLog::add(std::string_view line) {
  const std::string_view stamp = stampNow();
  std::string out;
  waiting_.withMine([&](std::string& w) {
    if (w.capacity() < kFlushBytes) w.reserve(kFlushBytes + 1024);
    w.append(stamp).append(line);
    // The full share is swapped out here and written after withMine returns; the share is left
    // without its buffer, so the next add reserves again.
    if (w.size() >= kFlushBytes) out.swap(w);
  });
  writeOut(out);
}

void AccessLog::request(const std::string& method, const std::string& path, int status, size_t bytes, int64_t micros) {
  if (fd_ < 0) return;
  // "<method> <path> <status> <bytes>B <ms>.<3 digits>ms"
  char small[256];
  std::string large;
  // 64 bytes cover the separators, the three numbers at their longest and the units.
  const size_t most = method.size() + path.size() + 64;
  char* begin = small;
  if (most > sizeof small) {
    large.resize(most);
    begin = large.data();
  }
  char* p = put(put(put(begin, method), " "), path);
  p = std::to_chars(put(p, " "), p + 16, status).ptr;
  p = std::to_chars(put(p, " "), p + 24, bytes).ptr;
  // A negative duration counts as 0. 5007 micros give ms 5 and frac 7, written digit by digit as
  // "5.007ms" because to_chars would drop the zeros.
  const int64_t ms = std::max<int64_t>(micros, 0) / 1000, frac = std::max<int64_t>(micros, 0) % 1000;
  p = std::to_chars(put(p, "B "), p + 24, ms).ptr;
  *p++ = '.';
  *p++ = char('0' + frac / 100);
  *p++ = char('0' + frac / 10 % 10);
  *p++ = char('0' + frac % 10);
  p = put(p, "ms");
  *p++ = '\n';
  add({begin, size_t(p - begin)});
}

void AccessLog::note(const std::string& line) {
  if (fd_ < 0) return;
  writeAll(std::string(stampNow()) + "note " + line + '\n');
}
