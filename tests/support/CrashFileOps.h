#pragma once
// A FileOps for crash tests. It numbers every I/O step that goes through it and can end the run
// at step N in one of two ways:
//   kError     step N fails with EIO and the later steps run as usual (a full disk, a bad
//              sector): the process sees the failure and goes on;
//   kPowerCut  step N and every later step fail, as if the power went before step N; then
//              powerCut() rewrites the directory to what a disk keeps: a file's bytes as of its
//              last fsync (empty when it never had one), under the names the directory had at
//              its last directory fsync. Unsynced writes, renames and removals are lost.
// Only one directory (given at construction, with no subfolders) is modelled; its files at that
// moment count as durable. Installs itself for its lifetime.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/core/FileOps.h"

namespace lumitest {

class CrashFileOps : public FileOps {
 public:
  enum class Mode { kError, kPowerCut };

  CrashFileOps(std::string dir, Mode mode, int failAt) : dir_(std::move(dir)), mode_(mode), failAt_(failAt) {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      const int inode = nextInode_++;
      data_[inode] = std::string(std::istreambuf_iterator<char>(in), {});
      entries_[e.path().filename().string()] = inode;
    }
    durableEntries_ = entries_;
    FileOps::install(this);
  }
  ~CrashFileOps() override { FileOps::install(nullptr); }
  CrashFileOps(const CrashFileOps&) = delete;
  CrashFileOps& operator=(const CrashFileOps&) = delete;

  // Steps asked for so far, the failed one included.
  int steps() const { return steps_; }
  // Whether step failAt was reached.
  bool fired() const { return steps_ >= failAt_ && failAt_ > 0; }
  // "rename FILE.new FILE"-style lines of the steps that succeeded, in order.
  const std::vector<std::string>& log() const { return log_; }

  // Leaves in the directory only what survived the cut (kPowerCut only) and uninstalls.
  void powerCut() {
    FileOps::install(nullptr);
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) std::filesystem::remove(e.path());
    for (const auto& [name, inode] : durableEntries_) {
      auto d = data_.find(inode);
      std::ofstream(dir_ + "/" + name, std::ios::binary) << (d == data_.end() ? std::string() : d->second);
    }
  }

  int openForWrite(const std::string& path) override {
    if (!step("open " + nameOf(path))) return -1;
    const int fd = FileOps::openForWrite(path);
    if (fd < 0 || !modelled(path)) return fd;
    auto it = entries_.find(nameOf(path));
    fdInode_[fd] = it != entries_.end() ? it->second : (entries_[nameOf(path)] = nextInode_++);
    return fd;
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    if (!step("write " + fdName(fd))) return -1;
    return FileOps::write(fd, data, size);
  }
  int fsync(int fd) override {
    if (!step("fsync " + fdName(fd))) return -1;
    const int rc = FileOps::fsync(fd);
    if (rc == 0 && fdInode_.count(fd)) data_[fdInode_[fd]] = contentsOf(dir_ + "/" + fdName(fd));
    return rc;
  }
  int close(int fd) override {
    const std::string what = "close " + fdName(fd);
    fdInode_.erase(fd);
    // The descriptor goes even when the step fails, as close(2) does.
    if (!step(what)) {
      FileOps::close(fd);
      return -1;
    }
    return FileOps::close(fd);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (!step("rename " + nameOf(from) + " " + nameOf(to))) return -1;
    const int rc = FileOps::rename(from, to);
    if (rc == 0 && modelled(from) && modelled(to)) {
      auto it = entries_.find(nameOf(from));
      if (it != entries_.end()) {
        entries_[nameOf(to)] = it->second;
        entries_.erase(nameOf(from));
      }
    }
    return rc;
  }
  int unlink(const std::string& path) override {
    if (!step("unlink " + nameOf(path))) return -1;
    const int rc = FileOps::unlink(path);
    if (rc == 0 && modelled(path)) entries_.erase(nameOf(path));
    return rc;
  }
  int syncDir(const std::string& dir) override {
    if (!step("syncdir")) return -1;
    const int rc = FileOps::syncDir(dir);
    std::error_code ec;
    if (rc == 0 && std::filesystem::equivalent(dir.empty() ? "." : dir, dir_, ec)) durableEntries_ = entries_;
    return rc;
  }

 private:
  bool step(const std::string& what) {
    ++steps_;
    const bool failed = failAt_ > 0 && (steps_ == failAt_ || (mode_ == Mode::kPowerCut && steps_ > failAt_));
    if (failed) {
      errno = EIO;
      return false;
    }
    log_.push_back(what);
    return true;
  }
  bool modelled(const std::string& path) const {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(path).parent_path(), dir_, ec);
  }
  static std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
  std::string fdName(int fd) const {
    auto it = fdInode_.find(fd);
    if (it == fdInode_.end()) return "?";
    for (const auto& [name, inode] : entries_)
      if (inode == it->second) return name;
    return "?";
  }
  static std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  Mode mode_;
  int failAt_;
  int steps_ = 0;
  int nextInode_ = 1;
  std::vector<std::string> log_;
  std::map<std::string, int> entries_, durableEntries_;
  std::map<int, std::string> data_;
  std::map<int, int> fdInode_;
};

}  // namespace lumitest
