#pragma once
// What a server knows of the listing version without reading it, from the change notices that
// PostgreSQL pushes (ListingListener): the version heard last on one unbroken listening
// connection. It is trusted only while the connection that heard it is still the one that
// listens, and while every write made through this server is older than a read that the
// notices had caught up with; otherwise the caller reads the version and reports the read, which
// sets what is known again. A notice of another server's write arrives a moment after its
// commit; a write through this server is seen by the next request at once.
#include <atomic>
#include <cstdint>
#include <optional>

class ListingVersion {
 public:
  // The listener as it is at one moment: whether it listens, and how many connections it lost.
  struct Link {
    bool listening = false;
    int64_t losses = 0;
  };
  // Taken just before a read of the version.
  struct Before {
    Link link;
    int64_t writes = 0;
  };

  // A notice, heard on `link`, that a commit raised the version to `version`.
  void heard(int64_t version, Link link);
  // A write through this server that may raise the version has committed.
  void wrote() { writes_.fetch_add(1); }
  // The version now, when it can be known without a read.
  std::optional<int64_t> known(Link link) const;

  Before before(Link link) const { return {link, writes_.load()}; }
  // `version` was read between `b` and `after`. It counts only when the same connection
  // listened throughout: then every later commit is announced.
  void read(const Before& b, int64_t version, Link after);

 private:
  // (losses mod 2^16) << 48 | (version + 1); 0 while nothing is known.
  static constexpr int kEpochShift = 48;
  static uint64_t epochOf(int64_t losses) { return static_cast<uint64_t>(losses) & 0xFFFF; }
  void raise(int64_t version, int64_t losses);

  std::atomic<uint64_t> heard_{0};
  std::atomic<int64_t> writes_{0}, confirmed_{0};
};
