#include "platform/core/DataDir.h"

#include "platform/core/ReadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
DataDir::FaultHook& faultHook() {
  static DataDir::FaultHook hook;
  return hook;
}
bool allowed(std::string_view step, std::string_view name) {
  auto& hook = faultHook();
  return !hook || hook(step, name);
}
uint64_t g_changes = 0;
Error sysError(const std::string& what, const std::string& path) {
  return Error{what + " " + path + ": " + std::strerror(errno)};
}
}  // namespace

void DataDir::setFaultHook(FaultHook hook) { faultHook() = std::move(hook); }
uint64_t DataDir::changes() { return g_changes; }

DataDir::DataDir(std::string root) : root_(std::move(root)) {}

std::string DataDir::path(std::string_view name) const {
  return (std::filesystem::path(root_) / std::filesystem::path(name)).string();
}

Status DataDir::ensureExists() const {
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  if (ec) return Error{"cannot create the data directory " + root_ + ": " + ec.message()};
  return Status::success();
}

Result<std::string> DataDir::readBytes(std::string_view name) const { return readWholeFile(path(name)); }

Result<std::string> DataDir::readText(std::string_view name) const {
  auto bytes = readBytes(name);
  if (!bytes) return bytes;
  std::string& s = bytes.value();
  if (s.compare(0, kBom.size(), kBom) == 0) s.erase(0, kBom.size());
  return bytes;
}

Status DataDir::writeText(std::string_view name, std::string_view text) const {
  std::string bytes;
  bytes.reserve(kBom.size() + text.size());
  bytes.append(kBom);
  bytes.append(text);
  return atomicWrite(name, bytes);
}

Status DataDir::writeBytes(std::string_view name, std::string_view bytes) const { return atomicWrite(name, bytes); }

Status DataDir::atomicWrite(std::string_view name, std::string_view bytes) const {
  const std::string finalPath = path(name);
  const std::string tmpPath = finalPath + ".tmp";
  int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return sysError("cannot create", tmpPath);
  auto fail = [&](Error e) {
    ::close(fd);
    ::unlink(tmpPath.c_str());
    return Status(std::move(e));
  };
  if (!allowed("write", name)) return fail(Error{"cannot write " + tmpPath + ": injected fault"});
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(sysError("cannot write", tmpPath));
    }
    done += static_cast<size_t>(n);
  }
  if (!allowed("flush", name)) return fail(Error{"cannot flush " + tmpPath + ": injected fault"});
  if (::fsync(fd) != 0) return fail(sysError("cannot flush", tmpPath));
  if (::close(fd) != 0) {
    ::unlink(tmpPath.c_str());
    return sysError("cannot close", tmpPath);
  }
  if (!allowed("rename", name)) {
    ::unlink(tmpPath.c_str());
    return Error{"cannot rename " + tmpPath + ": injected fault"};
  }
  if (::rename(tmpPath.c_str(), finalPath.c_str()) != 0) {
    Error e = sysError("cannot rename", tmpPath);
    ::unlink(tmpPath.c_str());
    return e;
  }
  // Make the rename itself durable.
  int dirFd = ::open(root_.empty() ? "." : root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  ++g_changes;
  return Status::success();
}

Status DataDir::remove(std::string_view name) const {
  const std::string p = path(name);
  if (::unlink(p.c_str()) != 0 && errno != ENOENT) return sysError("cannot delete", p);
  ++g_changes;
  return Status::success();
}

bool DataDir::exists(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path(name), ec);
}

Status DataDir::rename(std::string_view from, std::string_view to) const {
  const std::string a = path(from), b = path(to);
  if (!allowed("rename", to)) return Error{"cannot rename " + a + ": injected fault"};
  if (::rename(a.c_str(), b.c_str()) != 0) return sysError("cannot rename", a);
  ++g_changes;
  return Status::success();
}
