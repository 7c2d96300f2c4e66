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
// The time stamps of the current second, made again only when the second changes: the
// combined format's "[02/Jan/2027:09:31:22 +0000]" and ISO 8601's "2027-01-02T09:31:22Z".
struct Stamps {
  std::time_t second = -1;
  char combined[40], iso[32];
  size_t combinedSize = 0, isoSize = 0;
};
const Stamps& stampsNow() {
  thread_local Stamps s;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  if (t != s.second) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    // %b would follow the locale; the format wants the English month.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.combinedSize = static_cast<size_t>(
        std::snprintf(s.combined, sizeof s.combined, "[%02d/%s/%04d:%02d:%02d:%02d +0000]", tm.tm_mday,
                      kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec));
    s.isoSize = std::strftime(s.iso, sizeof s.iso, "%Y-%m-%dT%H:%M:%SZ", &tm);
    s.second = t;
  }
  return s;
}

constexpr char kHex[] = "0123456789abcdef";

// Bytes a client chose, as the combined format writes them inside quotes: '"', '\\', control
// and non-ASCII bytes become \xHH.
void escaped(std::string& out, std::string_view s) {
  for (unsigned char c : s) {
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}
// The same in quotes; "-" when empty.
void quoted(std::string& out, std::string_view s) {
  out += '"';
  if (s.empty()) out += '-';
  escaped(out, s);
  out += '"';
}
// A JSON string; bytes outside printable ASCII as \u00HH, so every line is valid JSON
// whatever the client sent.
void jsonText(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}
template <class T>
void number(std::string& out, T v) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
// `micros` as a decimal with `scale` (1000 or 1000000) in the whole part: "1.234" or "0.001234".
void fixed(std::string& out, int64_t micros, int64_t scale, int digits) {
  micros = std::max<int64_t>(micros, 0);
  number(out, micros / scale);
  out += '.';
  int64_t frac = micros % scale;
  char buf[8];
  for (int i = digits - 1; i >= 0; --i, frac /= 10) buf[i] = static_cast<char>('0' + frac % 10);
  out.append(buf, static_cast<size_t>(digits));
}

int openForAppending(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}
}  // namespace

Result<std::unique_ptr<AccessLog>> AccessLog::open(const std::string& target, Format format) {
  std::unique_ptr<AccessLog> log(new AccessLog());
  log->format_ = format;
  if (target.empty()) return log;
  if (target == "stderr") {
    log->fd_ = STDERR_FILENO;
  } else {
    log->fd_ = openForAppending(target);
    if (log->fd_ < 0) return Error{"cannot open the access log " + target + ": " + std::strerror(errno)};
    log->ownsFd_ = true;
    log->path_ = target;
  }
  log->flusher_ = std::thread([l = log.get()] { l->flushEvery(); });
  return log;
}

AccessLog::~AccessLog() {
  if (flusher_.joinable()) {
    {
      std::lock_guard lock(flusherMutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    flusher_.join();
  }
  if (fd_ >= 0) writeAll();
  if (ownsFd_) ::close(fd_);
}

Status AccessLog::reopen() {
  if (!ownsFd_) return Status::success();
  writeAll();
  const int fresh = openForAppending(path_);
  if (fresh < 0) return Error{"cannot open the access log " + path_ + ": " + std::strerror(errno)};
  // dup2 swaps the file behind fd_ at once: a write racing with it goes whole to one file, and
  // no thread ever writes to a closed or reused descriptor number.
  const bool swapped = ::dup2(fresh, fd_) >= 0;
  const int err = errno;
  ::close(fresh);
  if (!swapped) return Error{"cannot reopen the access log " + path_ + ": " + std::strerror(err)};
  return Status::success();
}

void AccessLog::flushEvery() {
  std::unique_lock lock(flusherMutex_);
  while (!stopping_) {
    wake_.wait_for(lock, std::chrono::milliseconds(kFlushMillis));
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
  if (fd_ < 0) return;
  std::string out;
  waiting_.forEach([&out](std::string& w) {
    out += w;
    w.clear();
  });
  out += last;
  writeOut(out);
}

void AccessLog::add(std::string_view line) {
  std::string out;
  waiting_.withMine([&](std::string& w) {
    if (w.capacity() < kFlushBytes) w.reserve(kFlushBytes + 1024);
    w.append(line);
    if (w.size() >= kFlushBytes) out.swap(w);
  });
  writeOut(out);
}

void AccessLog::request(const Request& r) {
  if (fd_ < 0) return;
  thread_local std::string line;
  line.clear();
  const Stamps& stamps = stampsNow();
  const bool readLine = r.method != "-";
  if (format_ == Format::kCombined) {
    // %h %l %u %t "%r" %>s %b "%{Referer}i" "%{User-agent}i", then the duration in seconds.
    line.append(r.client.empty() ? "-" : r.client).append(" - - ");
    line.append(stamps.combined, stamps.combinedSize).append(" \"");
    if (readLine) {
      escaped(line, r.method);
      line += ' ';
      escaped(line, r.target);
      line += ' ';
      escaped(line, r.protocol);
    } else {
      line += '-';
    }
    line += "\" ";
    number(line, r.status);
    line += ' ';
    number(line, r.bytes);
    line += ' ';
    quoted(line, r.referrer);
    line += ' ';
    quoted(line, r.userAgent);
    line += ' ';
    fixed(line, r.micros, 1000000, 6);
  } else {
    line.append("{\"time\":\"").append(stamps.iso, stamps.isoSize).append("\",\"client\":");
    jsonText(line, r.client);
    line.append(",\"method\":");
    jsonText(line, readLine ? r.method : "");
    line.append(",\"target\":");
    jsonText(line, readLine ? r.target : "");
    line.append(",\"protocol\":");
    jsonText(line, readLine ? r.protocol : "");
    line.append(",\"status\":");
    number(line, r.status);
    line.append(",\"bytes\":");
    number(line, r.bytes);
    line.append(",\"referrer\":");
    jsonText(line, r.referrer);
    line.append(",\"userAgent\":");
    jsonText(line, r.userAgent);
    line.append(",\"durationMs\":");
    fixed(line, r.micros, 1000, 3);
    line += '}';
  }
  line += '\n';
  add(line);
}

void AccessLog::note(const std::string& line) {
  if (fd_ < 0) return;
  const Stamps& stamps = stampsNow();
  std::string out;
  if (format_ == Format::kJson) {
    out.append("{\"time\":\"").append(stamps.iso, stamps.isoSize).append("\",\"note\":");
    jsonText(out, line);
    out += "}\n";
  } else {
    out.append(stamps.iso, stamps.isoSize).append(" note ").append(line).append("\n");
  }
  writeAll(out);
}
