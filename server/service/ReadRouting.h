#pragma once
// Where a listing reads. Without a replica: always the primary. With one (useReplica): the
// replica, except for a device that wrote within readYourWritesSeconds (remembered by this
// server), which reads the primary so that it sees its own write, and while the replica fails
// (then the primary answers, and the replica is tried again after a pause). A read the primary
// fails (it went away and no node has taken its place yet) is answered by the replica when there
// is one: a device that just wrote may then miss its write for the moment, but is not refused.
//
// Which node is primary or standby is the database URLs' business (with several hosts, libpq's
// target_session_attrs picks them and a lost connection is made again to whichever holds the
// role now); this class only routes between the two stores.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/base/Outcome.h"
#include "server/store/Store.h"

class ReadRouting {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds
  using Note = std::function<void(const std::string&)>;

  // `clock` and `note` must outlive this; `note` receives a line when reads change database.
  ReadRouting(Store& primary, const Clock& clock, int64_t readYourWritesSeconds, Note note);

  // Listings from this replica from now on. Call before serving.
  void useReplica(Store& replica) { replica_ = &replica; }
  Store* replica() const { return replica_; }
  // Whether the replica failed a moment ago, so that listings read from the primary for now.
  bool resting() const;

  // The store this account's next listing reads first.
  Store& storeFor(int64_t account);
  // Runs `read` on `reads` (from storeFor); when it fails, once more on the other store if
  // there is one (see above), and leaves `reads` on the store that answered last.
  template <class T>
  Result<T> read(Store*& reads, const std::function<Result<T>(Store&)>& read);
  // The account wrote through this server now: its listings read the primary for a while.
  void wrote(int64_t account);

  struct Counts {
    int64_t primaryReads = 0, replicaReads = 0, replicaFailures = 0, primaryFailures = 0;
  };
  Counts counts() const;

 private:
  void failed(Store& store, const std::string& error);

  static constexpr int kReplicaRetrySeconds = 2;  // a failing replica is tried again after this

  Store& primary_;
  Store* replica_ = nullptr;
  const Clock& clock_;
  const int64_t readYourWritesSeconds_;
  Note note_;
  std::mutex writersMutex_;
  std::unordered_map<int64_t, int64_t> recentWriters_;  // account -> read from the primary until
  std::atomic<int64_t> replicaDownUntil_{0};            // steady-clock milliseconds
  std::atomic<int64_t> primaryReads_{0}, replicaReads_{0}, replicaFailures_{0}, primaryFailures_{0};
};

template <class T>
Result<T> ReadRouting::read(Store*& reads, const std::function<Result<T>(Store&)>& read) {
  auto r = read(*reads);
  if (!r && replica_) {
    failed(*reads, r.error());
    reads = reads == replica_ ? &primary_ : replica_;
    r = read(*reads);
  }
  ++(reads == replica_ ? replicaReads_ : primaryReads_);
  return r;
}
