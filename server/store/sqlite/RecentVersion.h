#pragma once
// The listing version as read a moment ago, shared by every thread, for a store whose reads of
// the version cost more than the request they guard: SQLite takes a read transaction for one,
// and its file locks are taken by every thread in turn. A read serves the requests that follow
// it for `reuseMicros`; for as long again, while one thread reads it anew, the others keep
// using it rather than all reading at once. Any write through the same store committed after
// a read began makes the next request read: a write of this process is seen by the next
// request, one of another process within twice `reuseMicros` and a read.
#include <atomic>
#include <cstdint>
#include <optional>

class RecentVersion {
 public:
  explicit RecentVersion(int64_t reuseMicros) : reuseMicros_(reuseMicros) {}

  // The version read recently enough before `nowMicros`, if `writes` (the store's count of its
  // committed writes) is still what it was when that read began; nullopt: read it and report
  // the read (a caller told to read may be the one that refreshes it for everyone).
  std::optional<int64_t> recent(int64_t nowMicros, int64_t writes);
  // A read that began at `startedMicros`, with `writes` committed, found `version`. Of reads
  // reported at once, one is kept.
  void read(int64_t startedMicros, int64_t writes, int64_t version);

 private:
  const int64_t reuseMicros_;
  // A sequence lock: odd while a read is being stored; readers retry nothing and read anew.
  std::atomic<uint64_t> sequence_{0};
  std::atomic<bool> storing_{false};
  std::atomic<int64_t> at_{0}, writes_{0}, version_{0};
  std::atomic<int64_t> refreshingSince_{0};  // when a caller was last told to read it anew
};
