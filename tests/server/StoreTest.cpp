// Guards schema handling on both backends against: a restart that recreates or loses the
// schema, and a server that runs on a database whose schema is newer than it knows (it would
// write rows the newer schema does not expect).
#include <gtest/gtest.h>

#include "server/SqliteConnection.h"
#include "tests/server/ServerHarness.h"

namespace {

class StoreTest : public testing::TestWithParam<Backend> {};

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
  if (GetParam() == Backend::kSqlite) {
    SqliteConnection c(db.url().substr(7));
    c.exec("UPDATE schema_version SET version = 99");
  } else {
    pqxx::connection c(db.url());
    pqxx::work w(c);
    w.exec("UPDATE schema_version SET version = 99");
    w.commit();
  }
  auto s = Store::open(db.url(), 1);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("newer"), std::string::npos) << s.error();
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
