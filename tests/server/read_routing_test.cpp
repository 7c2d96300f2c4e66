// Guards where a listing reads against: a device that just wrote reading the replica (it would
// miss its own write while the replica lags), a failing replica tried again at once by every
// listing instead of resting while the primary answers, and a primary that went away (no
// standby promoted yet) failing the listings of devices that just wrote although the replica
// answers.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "server/service/ReadRouting.h"
#include "tests/support/TempDir.h"

namespace {

// A PostgreSQL store on a port where nothing listens: every call fails, as a primary that died.
std::unique_ptr<Store> gone() { return std::move(Store::openReplica("postgresql://lumi@127.0.0.1:1/none", 1).value()); }

Result<Store::ViewerState> version(Store& s) { return s.viewerState(0, {}); }

TEST(ReadRoutingTest, WritersReadThePrimaryAndEachSideAnswersWhenTheOtherFails) {
  lumitest::TempDir dir;
  auto sqlite = std::move(Store::open("sqlite:" + dir.path() + "/a.db", 1).value());
  auto dead = gone();
  const ReadRouting::Clock clock = [] { return int64_t{1000}; };

  struct Case {
    const char* what;
    bool primaryDead;  // else the replica is the store that fails
    bool wrote;        // the device wrote a moment ago
    bool answered;
    bool resting;  // afterwards: listings read the primary for a while
  };
  for (const Case& k : {Case{"a reader, the replica answers", true, false, true, false},
                        Case{"a writer, the primary gone: the replica answers", true, true, true, false},
                        Case{"a reader, the replica gone: the primary answers", false, false, true, true}}) {
    SCOPED_TRACE(k.what);
    Store& primary = k.primaryDead ? *dead : *sqlite;
    Store& replica = k.primaryDead ? *sqlite : *dead;
    ReadRouting routing(primary, clock, 5, nullptr);
    routing.useReplica(replica);
    if (k.wrote) routing.wrote(7);
    Store* reads = &routing.storeFor(7);
    EXPECT_EQ(reads, k.wrote ? &primary : &replica);
    auto r = routing.read<Store::ViewerState>(reads, version);
    EXPECT_EQ(static_cast<bool>(r), k.answered);
    EXPECT_EQ(reads, sqlite.get()) << "left on the store that answered";
    EXPECT_EQ(routing.resting(), k.resting);
    if (k.resting) {
      EXPECT_EQ(&routing.storeFor(8), &primary) << "a resting replica is not asked";
      EXPECT_EQ(routing.counts().replicaFailures, 1);
    }
  }
}

TEST(ReadRoutingTest, WithoutAReplicaAFailureIsTheAnswer) {
  auto dead = gone();
  const ReadRouting::Clock clock = [] { return int64_t{1000}; };
  ReadRouting routing(*dead, clock, 5, nullptr);
  Store* reads = &routing.storeFor(1);
  EXPECT_FALSE(routing.read<Store::ViewerState>(reads, version));
  EXPECT_EQ(routing.counts().primaryReads, 1);
}
}  // namespace
