// Guards the shared recent read of the listing version against: a version kept after a write
// through the same store (the writer's next listing would miss its own write), one kept past
// twice its reuse time (another process's write never seen), every caller told to read at once
// when a read falls due (the herd the sharing is there to stop), and an older read reported late
// replacing a newer one.
#include <gtest/gtest.h>

#include <optional>

#include "server/store/sqlite/RecentVersion.h"

namespace {

constexpr int64_t kReuse = 100;

TEST(RecentVersionTest, KeptForItsTimeAndUntilAWriteOneCallerRefreshes) {
  RecentVersion v(kReuse);
  EXPECT_EQ(v.recent(0, 0), std::nullopt) << "nothing read yet";
  v.read(1000, 3, 7);
  struct Case {
    const char* what;
    int64_t now, writes;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"just read", 1000, 3, 7},
      {"within its time", 1099, 3, 7},
      {"a write committed since", 1050, 4, std::nullopt},
      {"a clock that moved back", 999, 3, std::nullopt},
      {"past twice its time", 1200, 3, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(v.recent(c.now, c.writes), c.expected) << c.what;

  // Due for a read: the first caller reads, the ones meanwhile keep the old version.
  RecentVersion due(kReuse);
  due.read(1000, 0, 7);
  EXPECT_EQ(due.recent(1120, 0), std::nullopt) << "the first caller past its time reads";
  EXPECT_EQ(due.recent(1121, 0), 7);
  EXPECT_EQ(due.recent(1150, 0), 7);
  due.read(1120, 0, 8);
  EXPECT_EQ(due.recent(1151, 0), 8);
  due.read(1100, 0, 9);
  EXPECT_EQ(due.recent(1152, 0), 8) << "an older read reported late is not kept";
}

}  // namespace
