#pragma once
// The file-system calls that DataDir changes the disk with. Each call is one I/O step; the
// default object makes the POSIX call, and a test may install a subclass that counts the steps,
// fails one of them, or models what a power cut keeps (only what was fsynced). Every method
// answers as its POSIX call does: -1 with errno set on failure.
#include <sys/types.h>

#include <cstddef>
#include <string>

class FileOps {
 public:
  virtual ~FileOps() = default;

  // open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644).
  virtual int openForWrite(const std::string& path);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const std::string& from, const std::string& to);
  virtual int unlink(const std::string& path);
  // Makes the entries of a directory (creations, renames, removals) durable.
  virtual int syncDir(const std::string& dir);

  // The object every DataDir uses.
  static FileOps& current();
  // Replaces it until the next call; nullptr restores the POSIX calls. The caller keeps
  // ownership and must outlive the install (tests only: not safe against concurrent writes).
  static void install(FileOps* ops);
};
