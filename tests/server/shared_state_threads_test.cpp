// Guards the state the server's threads share against what only shows with many threads at
// once (and what ThreadSanitizer sees in make test-tsan):
// - the recent listing version read torn: a version paired with another read's write count or
//   time, served to a reader while a writer stores a new one;
// - per-thread shards that lose an addition made while a reader walks them, or two threads
//   dealt the same shard before either has used it;
// - a listing page kept by an older version than one put beside it, or a page found that was
//   put for another key, while pages are put, found and cleared at once;
// - a rate limit that hands out more than its burst to callers arriving together.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/base/ThreadShards.h"
#include "server/http/RateLimiter.h"
#include "server/listing/ListingCache.h"
#include "server/store/sqlite/RecentVersion.h"

namespace {

// Runs body(i) on `n` threads that start together, and waits for all of them.
template <class F>
void onThreads(int n, F body) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < n) std::this_thread::yield();
      body(i);
    });
  for (auto& t : threads) t.join();
}

TEST(SharedStateThreads, RecentVersionIsNeverSeenTorn) {
  // The writer stores read i as (time i, writes i, version 10 i) and then announces i; a
  // reader asks for the announced one. A version served must be ten times the write count the
  // reader asked with: anything else pairs fields of two different reads. The writer goes on
  // until readers have been served often (on two cores they may not run at all for a while).
  constexpr int64_t kServed = 2000, kMaxReads = 20000000;
  RecentVersion recent(1000);
  std::atomic<int64_t> announced{0};
  std::atomic<int64_t> served{0}, torn{0};
  std::atomic<bool> done{false};
  onThreads(8, [&](int i) {
    if (i == 0) {
      for (int64_t n = 1; n <= kMaxReads && served.load() < kServed; ++n) {
        recent.read(n, n, 10 * n);
        announced.store(n, std::memory_order_release);
      }
      done = true;
      return;
    }
    while (!done.load()) {
      const int64_t n = announced.load(std::memory_order_acquire);
      if (n == 0) continue;
      if (auto v = recent.recent(n, n)) {
        served.fetch_add(1);
        if (*v != 10 * n) torn.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GE(served.load(), kServed) << "readers were seldom served while the writer ran: the test proved little";
  const int64_t last = announced.load();
  EXPECT_EQ(recent.recent(last, last), 10 * last) << "the last read is the one kept";
}

TEST(SharedStateThreads, RecentVersionKeepsOneOfReadsReportedTogether) {
  // Writers report at once; whatever is kept is one whole read, never a mix of two.
  RecentVersion recent(1000);
  onThreads(8, [&](int i) {
    for (int64_t n = 1; n <= 2000; ++n) recent.read(n, i, 100 * n + i);
  });
  for (int writes = 0; writes < 8; ++writes) {
    if (auto v = recent.recent(2000, writes)) {
      EXPECT_EQ(*v, 100 * 2000 + writes) << "writer " << writes;
    }
  }
}

TEST(SharedStateThreads, ThreadShardsLoseNothingWhileRead) {
  constexpr int kThreads = 48, kAdds = 5000;  // more threads than shards: some share one
  ThreadShards<int64_t, 32> shards;
  std::atomic<bool> adding{true};
  std::atomic<int64_t> walks{0};
  std::thread reader([&] {
    int64_t last = 0;
    // At least one walk, even where the adders are done before this thread first runs.
    for (bool more = true; more;) {
      more = adding.load();
      int64_t sum = 0;
      shards.forEach([&](const int64_t& v) { sum += v; });
      EXPECT_GE(sum, last) << "a walk saw fewer additions than the one before";
      last = sum;
      walks.fetch_add(1);
    }
  });
  std::vector<size_t> slots(kThreads);
  onThreads(kThreads, [&](int i) {
    slots[size_t(i)] = threadSlot();
    for (int n = 0; n < kAdds; ++n) shards.withMine([](int64_t& v) { ++v; });
  });
  adding = false;
  reader.join();
  int64_t sum = 0;
  shards.forEach([&](const int64_t& v) { sum += v; });
  EXPECT_EQ(sum, int64_t(kThreads) * kAdds);
  EXPECT_EQ(std::set<size_t>(slots.begin(), slots.end()).size(), size_t(kThreads))
      << "two threads were dealt the same slot";
  EXPECT_GT(walks.load(), 0);
}

TEST(SharedStateThreads, ListingCacheUnderHitsPutsAndClears) {
  // Writers put pages of rising versions under a few keys while readers find them, and one
  // writer clears the cache now and then (the listing changed). A page found belongs to its
  // key, and what a put keeps is never older than what it was given.
  ListingCache cache(64);
  constexpr int kKeys = 8, kVersions = 200;
  auto keyOf = [](int k) { return ListingCache::Key{Store::Sort::kNewest, 1 + k, 6, ListingCache::Form::kAppJson}; };
  auto entry = [](int k, int64_t version) {
    auto e = std::make_shared<ListingCache::Entry>(version, std::to_string(k));
    e->infoNos = {version, k};
    return std::shared_ptr<const ListingCache::Entry>(e);
  };
  std::atomic<int> writersLeft{4}, readersStarted{0};
  std::atomic<int64_t> hits{0}, wrong{0}, older{0};
  onThreads(8, [&](int i) {
    if (i < 4) {
      // On a loaded machine the writers could otherwise be done before a reader runs.
      while (readersStarted.load() < 4) std::this_thread::yield();
      for (int64_t v = 1; v <= kVersions; ++v) {
        for (int k = i; k < kKeys; k += 4) {
          auto kept = cache.put(keyOf(k), entry(k, v));
          if (!kept || kept->version < v) older.fetch_add(1);
          cache.notePlace(Store::Sort::kNewest, 6 * k, Store::SortKey{}, v);
        }
        if (i == 0 && v % 20 == 0 && v < kVersions) cache.clear();
      }
      writersLeft.fetch_sub(1);
      return;
    }
    readersStarted.fetch_add(1);
    // One last walk once the writers are done finds their last pages, which no clear follows.
    for (bool last = false; !last;) {
      last = writersLeft.load() == 0;
      for (int k = 0; k < kKeys; ++k) {
        if (auto e = cache.find(keyOf(k))) {
          hits.fetch_add(1);
          if (e->bytes != std::to_string(k) || e->infoNos.size() != 2 || e->infoNos[0] != e->version)
            wrong.fetch_add(1);
        }
        (void)cache.resumeFor(Store::Sort::kNewest, 6 * k, kVersions);
        std::this_thread::yield();  // readers that never let go would starve the writers on two cores
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(older.load(), 0);
  EXPECT_GT(hits.load(), 0) << "no reader found a page: the test proved nothing";
}

TEST(SharedStateThreads, RateLimiterGivesNoMoreThanItsBurstToCallersTogether) {
  constexpr int64_t kBurst = 500;
  RateLimiter limiter(kBurst, 0.0001);  // next to no refill within the test
  std::atomic<int64_t> taken{0}, others{0};
  onThreads(16, [&](int i) {
    for (int n = 0; n < 100; ++n) {
      if (limiter.take("shared", 1000) == 0) taken.fetch_add(1);
      // Keys of their own beside it: the table grows while the shared key is busy.
      if (limiter.take("own-" + std::to_string(i) + "-" + std::to_string(n), 1000) == 0) others.fetch_add(1);
    }
  });
  EXPECT_EQ(taken.load(), kBurst);
  EXPECT_EQ(others.load(), 16 * 100) << "every new key has a full bucket";
}

}  // namespace
