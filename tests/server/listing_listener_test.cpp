// Guards the PostgreSQL change announcements against: a write that raises the listing version
// unheard by a listening server, or heard with another version; one gallery's writes heard by
// another that shares the database server (each schema has its own channel); a listening
// connection that is cut and never made again, or whose loss goes unreported (the cache would
// then trust pages it was never told were stale).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pqxx/pqxx>
#include <thread>

#include "server/listing/ListingListener.h"
#include "tests/server/ServerHarness.h"

namespace {

// Waits up to ten seconds for `probe`; the limit only bounds a failing test.
template <class F>
bool eventually(F probe) {
  for (int i = 0; i < 1000; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return probe();
}

TEST(ListingListenerTest, HearsWritesOfItsOwnGalleryAndComesBackAfterALoss) {
  TestDatabase mine(Backend::kPostgres), other(Backend::kPostgres);
  ASSERT_FALSE(mine.url().empty()) << kNoPostgres;
  auto store = Store::open(mine.url(), 1);
  auto otherStore = Store::open(other.url(), 1);
  ASSERT_TRUE(store && otherStore);
  const std::string app = "lumi_listen_" + std::to_string(getpid());
  std::atomic<int> changes{0}, losses{0};
  std::atomic<int64_t> lastVersion{-1};
  ListingListener listener(mine.url() + "&application_name=" + app, {[&](int64_t v) {
                                                                       lastVersion = v;
                                                                       ++changes;
                                                                     },
                                                                     [&] { ++losses; }});
  ASSERT_TRUE(eventually([&] { return listener.connected(); }));

  auto account = store.value()->registerDevice("0123456789abcdef0123456789abcdef", 1000);
  ASSERT_TRUE(account);
  Design d;
  d.baseId = 1;
  d.baseColorType = 1;
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1000, 0, 0));
  ASSERT_TRUE(eventually([&] { return changes.load() == 1; }));
  auto state = store.value()->viewerState(0, {});
  ASSERT_TRUE(state);
  EXPECT_EQ(lastVersion.load(), state->version);

  // Another gallery's write is not ours.
  ASSERT_TRUE(otherStore.value()->insertDesign(account->accountId, d, 1000, 0, 0));
  // A write of ours after it shows the other one was passed over, not just slow.
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1001, 0, 0));
  ASSERT_TRUE(eventually([&] { return changes.load() >= 2; }));
  EXPECT_EQ(changes.load(), 2);

  pqxx::connection admin(std::getenv("LUMI_PG_URL"));
  pqxx::nontransaction w(admin);
  auto killed =
      w.exec_params("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = $1", app);
  ASSERT_EQ(killed.size(), 1u);
  ASSERT_TRUE(eventually([&] { return losses.load() == 1; })) << "the loss was not reported";
  ASSERT_TRUE(eventually([&] { return listener.connected(); })) << "no new listening connection";
  EXPECT_EQ(listener.losses(), 1);
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1002, 0, 0));
  EXPECT_TRUE(eventually([&] { return changes.load() == 3; })) << "the new connection hears nothing";
}

}  // namespace
