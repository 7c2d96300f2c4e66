// Guards schema handling on both backends against: a restart that recreates or loses the
// schema, and a server that runs on a database whose schema is newer than it knows (it would
// write rows the newer schema does not expect); an upgrade that forgets which devices were
// in use, so that their rows would be removed as unused; a lookup of one design by number that
// shows a hidden or deleted design, reads another design's row, or tells a version from before
// the write that changed the design; who liked a page's designs read out of order, with
// another design's likes, or past the bound that keeps a cached page small; a listing version
// read cheaply that misses a commit made on another connection (as by another process) for
// longer than the lag it allows, or one made through the same store at all; an SQLite log
// (-wal) that grows without bound because a statement stays open across a commit, so that no
// checkpoint can ever start the log over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "server/store/sqlite/SqliteConnection.h"
#include "tests/server/ServerHarness.h"

namespace {

class StoreTest : public testing::TestWithParam<Backend> {
 protected:
  static void execSql(const TestDatabase& db, const std::string& sql) {
    if (GetParam() == Backend::kSqlite) {
      SqliteConnection c(db.url().substr(7));
      c.exec(sql.c_str());
    } else {
      pqxx::connection c(db.url());
      pqxx::work w(c);
      w.exec(sql);
      w.commit();
    }
  }
};

TEST_P(StoreTest, ReopenKeepsDataAndNewerSchemaIsRefused) {
  TestDatabase db(GetParam());
  if (db.url().empty()) FAIL() << kNoPostgres;
  {
    auto s = Store::open(db.url(), 2);
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE((*s)->registerDevice("00000000000000000000000000000001", 1));
  }
  {
    auto s = Store::open(db.url(), 2);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ((*s)->counts()->devices, 1);
  }
  execSql(db, "UPDATE schema_version SET version = 99");
  auto s = Store::open(db.url(), 1);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("newer"), std::string::npos) << s.error();
}

TEST_P(StoreTest, UpgradeKeepsDevicesThatActedBefore) {
  TestDatabase db(GetParam());
  if (db.url().empty()) FAIL() << kNoPostgres;
  {
    auto s = Store::open(db.url(), 1);
    ASSERT_TRUE(s) << s.error();
    Store& store = **s;
    const int64_t liker = store.registerDevice("00000000000000000000000000000001", 10)->accountId;
    const int64_t uploader = store.registerDevice("00000000000000000000000000000002", 10)->accountId;
    ASSERT_TRUE(store.registerDevice("00000000000000000000000000000003", 10));  // never acts
    auto up = store.upload(uploader, Design{}, 10, 0);
    ASSERT_TRUE(up && up->accepted);
    ASSERT_TRUE(store.like(liker, up->infoNo));
  }
  // Back to the schema before devices knew whether they were used (and before the listing
  // version and the moderation console, which came after).
  for (const char* later :
       {"DROP TABLE operators", "DROP TABLE operator_sessions", "DROP TABLE audit_log", "DROP INDEX designs_of_device",
        "ALTER TABLE reports DROP COLUMN created_at", "ALTER TABLE devices DROP COLUMN uploads_blocked",
        "DROP INDEX designs_remixes", "ALTER TABLE designs DROP COLUMN source_id", "DROP TABLE rooms"})
    execSql(db, later);
  execSql(db, "CREATE TABLE listed_count AS SELECT sum(n) AS n FROM listing_shards");
  execSql(db, "DROP TABLE listing_shards");
  execSql(db, "DROP INDEX devices_unused");
  execSql(db, "ALTER TABLE devices DROP COLUMN used_at");
  execSql(db, "UPDATE schema_version SET version = 2");
  auto s = Store::open(db.url(), 1);
  ASSERT_TRUE(s) << s.error();
  Store& store = **s;
  EXPECT_EQ(store.list(Store::Sort::kNewest, 0, 1, 0)->total, 1) << "the listed total carried through the upgrades";
  auto removed = store.removeUnusedDevices(1000);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(removed.value(), 1);
  EXPECT_FALSE(store.findDevice("00000000000000000000000000000003").value());
  for (const char* kept : {"00000000000000000000000000000001", "00000000000000000000000000000002"}) {
    auto d = store.findDevice(kept);
    ASSERT_TRUE(d && d.value()) << kept;
    EXPECT_TRUE(d.value()->used) << kept;
  }
}

TEST_P(StoreTest, FindListedShowsOnlyListedDesigns) {
  TestDatabase db(GetParam());
  if (db.url().empty()) FAIL() << kNoPostgres;
  auto s = Store::open(db.url(), 2);
  ASSERT_TRUE(s) << s.error();
  Store& store = **s;
  const int64_t account = store.registerDevice("00000000000000000000000000000001", 10)->accountId;
  Design a;
  a.baseId = 3;
  a.baseColorType = 2;
  a.values = {100000, 0, 50000, 1, 2, 3, 0, 0, 0};
  DesignJewel j;
  j.values = {7, 1, 150000, -4500000, 12000, -3400, 100000, 50000, 0, 0, 0, 0};
  a.jewels = {j, j};
  Design b;
  b.baseId = 1;
  const int64_t idA = store.insertDesign(account, a, 20, 5, 7).value();
  const int64_t idB = store.insertDesign(account, b, 21, 0, 0).value();

  auto found = store.findListed(idA);
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found.value());
  EXPECT_EQ(found.value()->entry.infoNo, idA);
  EXPECT_EQ(found.value()->entry.design, a);
  EXPECT_EQ(found.value()->entry.likes, 5);
  EXPECT_EQ(found.value()->entry.downloads, 7);
  EXPECT_EQ(store.findListed(idB).value()->entry.design, b);
  const int64_t before = found.value()->version;

  // Each step, then whether each design is found.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool aFound, bFound;
  };
  const Step steps[] = {
      {"hide A", [&] { ASSERT_TRUE(store.setHidden(idA, true)); }, false, true},
      {"restore A", [&] { ASSERT_TRUE(store.setHidden(idA, false)); }, true, true},
      {"delete B", [&] { ASSERT_TRUE(store.remove(idB)); }, true, false},
  };
  for (const Step& step : steps) {
    step.act();
    for (auto [id, expected] : {std::pair{idA, step.aFound}, std::pair{idB, step.bFound}}) {
      auto f = store.findListed(id);
      ASSERT_TRUE(f) << step.what << ": " << f.error();
      EXPECT_EQ(f.value().has_value(), expected) << step.what << ", design " << id;
    }
  }
  EXPECT_GT(store.findListed(idA).value()->version, before) << "hiding and restoring raise the version";
  for (int64_t missing : {int64_t{0}, int64_t{-1}, idB + 100, INT64_MAX}) {
    auto f = store.findListed(missing);
    ASSERT_TRUE(f) << f.error();
    EXPECT_FALSE(f.value()) << missing;
  }
}

TEST_P(StoreTest, LikersAreBoundedAndTheCheapVersionFollowsEveryConnection) {
  TestDatabase db(GetParam());
  if (db.url().empty()) FAIL() << kNoPostgres;
  auto s = Store::open(db.url(), 2);
  ASSERT_TRUE(s) << s.error();
  Store& store = **s;
  std::vector<int64_t> accounts;
  for (int i = 0; i < 4; ++i)
    accounts.push_back(store.registerDevice("0000000000000000000000000000000" + std::to_string(i + 1), 10)->accountId);
  Design d;
  d.baseId = 1;
  std::vector<int64_t> designs;
  for (int i = 0; i < 3; ++i) designs.push_back(store.insertDesign(accounts[0], d, 20 + i, 0, 0).value());
  // Likes from the last accounts first, so an unordered read shows.
  for (size_t a = 3; a >= 1; --a) ASSERT_TRUE(store.like(accounts[a], designs[0]));
  for (size_t a : {2, 1}) ASSERT_TRUE(store.like(accounts[a], designs[1]));

  auto l = store.likers({designs[2], designs[1], designs[0]}, 2);
  ASSERT_TRUE(l) << l.error();
  ASSERT_EQ(l->of.size(), 3u);
  EXPECT_EQ(l->of[0], std::vector<int64_t>{});
  EXPECT_EQ(l->of[1], (std::vector<int64_t>{accounts[1], accounts[2]})) << "exactly the bound is kept";
  EXPECT_EQ(l->of[2], std::nullopt) << "over the bound";
  EXPECT_EQ(store.likers({designs[0]}, 3)->of[0], (std::vector<int64_t>{accounts[1], accounts[2], accounts[3]}));
  EXPECT_EQ(l->version, store.viewerState(0, {})->version);

  // Each write, then the cheap version: asked twice before (so the second answer is the
  // remembered one on every pooled connection) and once after.
  // A write elsewhere is asked about once the allowed lag has passed.
  struct Step {
    const char* what;
    std::function<void()> write;
    bool elsewhere;
  };
  auto other = Store::open(db.url(), 1);
  ASSERT_TRUE(other) << other.error();
  const Step steps[] = {
      {"a like on this store", [&] { ASSERT_TRUE(store.like(accounts[1], designs[2])); }, false},
      {"a hide through another store", [&] { ASSERT_TRUE((*other)->setHidden(designs[1], true)); }, true},
      {"a raw write of the version row",
       [&] { execSql(db, "UPDATE listing_shards SET version = version + 5 WHERE shard = 0"); }, true},
      {"an upload on this store", [&] { ASSERT_TRUE(store.insertDesign(accounts[2], d, 30, 0, 0)); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(store.listingVersion());
    const int64_t before = store.viewerState(0, {})->version;
    step.write();
    const int64_t after = store.viewerState(0, {})->version;
    EXPECT_GT(after, before);
    if (step.elsewhere) std::this_thread::sleep_for(std::chrono::microseconds(Store::kVersionLagMicros + 500));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(store.listingVersion().value(), after) << "call " << i;
  }
}

// Registrations, concurrent uploaders and listings, as a busy day brings them: the log is
// checkpointed and started over as it goes, so it stays far below what the writes add up to.
TEST(SqliteLog, StaysBoundedThroughRegistrationsAndConcurrentUploads) {
  TestDatabase db(Backend::kSqlite);
  const std::filesystem::path wal = db.url().substr(7) + "-wal";
  auto s = Store::open(db.url(), 24);
  ASSERT_TRUE(s) << s.error();
  Store& store = **s;
  constexpr int kUploaders = 16, kUploadsEach = 150, kRegistrations = 10000;
  constexpr uintmax_t kBound = 64u << 20;
  std::atomic<uintmax_t> largest{0};
  auto watch = [&] {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(wal, ec);
    if (!ec && size > largest.load()) largest = size;
  };
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int u = 0; u < kUploaders; ++u)
    threads.emplace_back([&, u] {
      char uuid[33];
      std::snprintf(uuid, sizeof uuid, "f%031d", u);
      const int64_t account = store.registerDevice(uuid, 1).value().accountId;
      Design d;
      d.baseId = 1;
      d.jewels.resize(40);
      for (int i = 0; i < kUploadsEach; ++i) {
        if (!store.upload(account, d, 100 + i, 0) || !store.list(Store::Sort::kNewest, 0, 6, account)) failed = true;
        watch();
      }
    });
  for (int i = 0; i < kRegistrations; ++i) {
    char uuid[33];
    std::snprintf(uuid, sizeof uuid, "%032d", i);
    ASSERT_TRUE(store.registerDevice(uuid, 1)) << "registration " << i;
    if (i % 100 == 0) watch();
  }
  for (auto& t : threads) t.join();
  watch();
  EXPECT_FALSE(failed);
  EXPECT_EQ(store.counts()->devices, kRegistrations + kUploaders);
  RecordProperty("largestWalBytes", std::to_string(largest.load()));
  EXPECT_LT(largest.load(), kBound) << "the -wal file reached " << largest.load() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
