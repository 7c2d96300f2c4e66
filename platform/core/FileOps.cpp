/*
 * Forwards the file-changing calls to POSIX and picks the object that receives them: current()
 * returns the installed replacement if there is one, and otherwise one shared default object.
 */
#include "platform/core/FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace {
FileOps& posixOps() {
  static FileOps ops;
  return ops;
}
FileOps*& installed() {
  // Being a function-local static, the pointer is already null, not indeterminate, when another
  // file's static initializer calls current().
  static FileOps* ops = nullptr;
  return ops;
}
}  // namespace

int FileOps::openForWrite(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}
ssize_t FileOps::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileOps::fsync(int fd) { return ::fsync(fd); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }
int FileOps::unlink(const std::string& path) { return ::unlink(path.c_str()); }
int FileOps::syncDir(const std::string& dir) {
  // An empty name stands for the working directory, so syncDir("") opens and syncs ".".
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = ::fsync(fd);
  // A file system that cannot sync a directory (EINVAL) offers nothing better to wait for.
  if (rc != 0 && errno == EINVAL) rc = 0;
  ::close(fd);
  return rc;
}

FileOps& FileOps::current() {
  FileOps* ops = installed();
  return ops ? *ops : posixOps();
}
void FileOps::install(FileOps* ops) { installed() = ops; }
