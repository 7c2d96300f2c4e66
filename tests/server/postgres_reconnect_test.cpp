// Guards against: a PostgreSQL connection that the database dropped (a restart, an
// administrator, a network cut) failing the requests that happen to get it from the pool.
#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include "ServerHarness.h"

TEST(PostgresReconnect, OperationsSurviveDroppedConnections) {
  TestDatabase db(Backend::kPostgres);
  ASSERT_FALSE(db.url().empty()) << kNoPostgres;
  // Our own application name, so only this store's connections are dropped, not those of
  // tests running beside it.
  const std::string app = "lumi_reconnect_" + std::to_string(getpid());
  auto store = Store::open(db.url() + "&application_name=" + app, 3);
  ASSERT_TRUE(store) << store.error();
  auto reg = store.value()->registerDevice("0123456789abcdef0123456789abcdef", 1000);
  ASSERT_TRUE(reg) << reg.error();

  pqxx::connection admin(std::getenv("LUMI_PG_URL"));
  pqxx::work w(admin);
  auto killed =
      w.exec_params("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = $1", app);
  w.commit();
  ASSERT_EQ(killed.size(), 3u) << "every pooled connection was dropped";

  for (int i = 0; i < 6; ++i) {
    auto found = store.value()->findDevice("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(found) << "request " << i << ": " << found.error();
    ASSERT_TRUE(found.value());
    EXPECT_EQ(found.value()->accountId, reg->accountId);
  }
}
