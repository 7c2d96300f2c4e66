/*
 * Reads, writes, renames and removes files under one root directory, reporting failures as values.
 * Both ways of writing go through writeFlushed: atomicWrite gives it a temporary name, then
 * renames and syncs, while stageText gives it the final name and leaves the sync to the caller.
 * The fault hook and the change counter are shared by all instances in the process.
 */
#include "platform/core/DataDir.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/FileOps.h"
#include "platform/core/ReadFile.h"

namespace {
// Built on first use, so it is ready even during static initialization. Nothing locks it: install
// a hook only while no other thread is writing.
DataDir::FaultHook& faultHook() {
  static DataDir::FaultHook hook;
  return hook;
}
bool allowed(std::string_view step, std::string_view name) {
  auto& hook = faultHook();
  return !hook || hook(step, name);
}
std::atomic<uint64_t> g_changes{0};  // counted on whichever thread writes
// Reads errno, so call it before any cleanup that could overwrite the value.
Error sysError(const std::string& what, const std::string& path) {
  return Error{what + " " + path + ": " + std::strerror(errno)};
}
}  // namespace

void DataDir::setFaultHook(FaultHook hook) { faultHook() = std::move(hook); }
uint64_t DataDir::changes() { return g_changes; }

DataDir::DataDir(std::string root) : root_(std::move(root)) {}

// Names are meant to be relative: joining an absolute path would replace the root. An empty root
// resolves names against the working directory.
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
  // A text shorter than the mark compares unequal and is left alone.
  if (s.compare(0, kBom.size(), kBom) == 0) s.erase(0, kBom.size());
  return bytes;
}

Status DataDir::writeText(std::string_view name, std::string_view text) const {
  return atomicWrite(name, {kBom, text});
}

Status DataDir::writeBytes(std::string_view name, std::string_view bytes) const { return atomicWrite(name, {bytes}); }

Status DataDir::writeFlushed(const std::string& filePath, std::string_view name,
                             std::initializer_list<std::string_view> pieces) const {
  FileOps& ops = FileOps::current();
  int fd = ops.openForWrite(filePath);
  if (fd < 0) return sysError("cannot create", filePath);
  // The error is built by the caller before this runs, so close and unlink can't disturb its errno
  // text.
  auto fail = [&](Error e) {
    ops.close(fd);
    ops.unlink(filePath);
    return Status(std::move(e));
  };
  if (!allowed("write", name)) return fail(Error{"cannot write " + filePath + ": injected fault"});
  for (std::string_view bytes : pieces) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(sysError("cannot write", filePath));
      }
      // A write may take only part of the bytes: if 6 of 10 go out, the next round sends the other
      // 4.
      done += static_cast<size_t>(n);
    }
  }
  if (!allowed("flush", name)) return fail(Error{"cannot flush " + filePath + ": injected fault"});
  if (ops.fsync(fd) != 0) return fail(sysError("cannot flush", filePath));
  // This path doesn't use fail, which would close the descriptor a second time.
  if (ops.close(fd) != 0) {
    Error e = sysError("cannot close", filePath);
    ops.unlink(filePath);
    return e;
  }
  ++g_changes;
  return Status::success();
}

Status DataDir::stageText(std::string_view name, std::string_view text) const {
  return writeFlushed(path(name), name, {kBom, text});
}

// An error doesn't always mean the old file is still there: if only the final sync fails, the new
// one already has its name.
Status DataDir::atomicWrite(std::string_view name, std::initializer_list<std::string_view> pieces) const {
  const std::string finalPath = path(name);
  const std::string tmpPath = finalPath + ".tmp";
  // No cleanup is needed here, as writeFlushed removes its own partial file.
  if (Status st = writeFlushed(tmpPath, name, pieces); !st) return st;
  FileOps& ops = FileOps::current();
  if (!allowed("rename", name)) {
    ops.unlink(tmpPath);
    return Error{"cannot rename " + tmpPath + ": injected fault"};
  }
  if (ops.rename(tmpPath, finalPath) != 0) {
    Error e = sysError("cannot rename", tmpPath);
    ops.unlink(tmpPath);
    return e;
  }
  // The file is in place; the rename itself is durable only once the directory is synced.
  return sync();
}

Status DataDir::sync() const {
  if (FileOps::current().syncDir(root_) != 0)
    return sysError("cannot flush the directory", root_.empty() ? "." : root_);
  return Status::success();
}

Status DataDir::remove(std::string_view name) const {
  const std::string p = path(name);
  if (FileOps::current().unlink(p) != 0 && errno != ENOENT) return sysError("cannot delete", p);
  // Reached for a missing file as well, so that counts as a change too.
  ++g_changes;
  return Status::success();
}

// Directories and paths that can't be examined give false; the error code overload doesn't throw.
bool DataDir::exists(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path(name), ec);
}

// Unlike the rename step in atomicWrite, a failure here deletes nothing, so the source keeps its
// name.
Status DataDir::rename(std::string_view from, std::string_view to) const {
  const std::string a = path(from), b = path(to);
  if (!allowed("rename", to)) return Error{"cannot rename " + a + ": injected fault"};
  if (FileOps::current().rename(a, b) != 0) return sysError("cannot rename", a);
  ++g_changes;
  return Status::success();
}
