// Guards the pages read from the places that walks of each order noted against: a page out of
// its order (a tie broken the wrong way) or not one unbroken run of it; a page that stays off
// once writes moved designs and a new walk had time to end; a page whose noted place drifted
// toward the end coming out shorter than the total says (or empty); a store that closes while
// its walk is under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerHarness.h"

namespace {

using Sort = Store::Sort;
constexpr Sort kSorts[] = {Sort::kNewest, Sort::kMostLiked, Sort::kMostDownloaded, Sort::kTrending};
constexpr int kDesigns = 200, kPerPage = 6;

std::vector<int64_t> ids(const Store::Page& p) {
  std::vector<int64_t> out;
  for (const auto& l : p.designs) out.push_back(l.infoNo);
  return out;
}

// Waits up to ten seconds for `probe`; the limit only bounds a failing test.
template <class F>
bool eventually(F probe) {
  for (int i = 0; i < 1000; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class DeepPages : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (db_.url().empty()) FAIL() << kNoPostgres;
    auto exact = Store::open(db_.url(), 1);  // this gallery is shallow enough to read exactly
    auto deep = Store::open(db_.url(), 2);
    ASSERT_TRUE(exact && deep);
    exact_ = std::move(exact.value());
    deep_ = std::move(deep.value());
    deep_->setPaging({8, 4, 0});
    owner_ = device(0);
    // Few distinct counts, so that most of each order is ties broken by the id.
    std::vector<Store::Seed> seeds;
    for (int i = 0; i < kDesigns; ++i) seeds.push_back({Design{}, 1000 + (i * 37) % 50, (i * 7) % 5, (i * 5) % 3});
    ASSERT_TRUE(exact_->insertDesigns(owner_, seeds));
  }
  int64_t device(int n) {
    std::string uuid = std::to_string(n);
    uuid.insert(0, 32 - uuid.size(), 'e');
    return exact_->registerDevice(uuid, 1)->accountId;
  }
  // The whole order, exactly, now.
  std::vector<int64_t> order(Sort sort) { return ids(exact_->list(sort, 0, 100000, 0).value()); }
  Store::Page deepPage(Sort sort, int64_t offset) {
    auto p = deep_->list(sort, offset, kPerPage, 0);
    EXPECT_TRUE(p) << p.error();
    return p ? p.value() : Store::Page{};
  }
  static std::vector<int64_t> slice(const std::vector<int64_t>& all, int64_t offset) {
    if (offset >= static_cast<int64_t>(all.size())) return {};
    return {all.begin() + offset, all.begin() + std::min<int64_t>(offset + kPerPage, all.size())};
  }

  TestDatabase db_{GetParam()};
  std::unique_ptr<Store> exact_, deep_;
  int64_t owner_ = 0;
};

TEST_P(DeepPages, PagesFromNotedPlacesAreRunsOfTheirOrderAndCatchUpAfterWrites) {
  const int64_t offsets[] = {9, 50, 101, 194, 197};
  // Before any walk has ended the page is read exactly (and asks for its order's walk).
  for (Sort sort : kSorts) EXPECT_EQ(ids(deepPage(sort, 101)), slice(order(sort), 101));
  ASSERT_TRUE(eventually([&] { return deep_->placeWalks() >= 4; }));
  for (Sort sort : kSorts)
    for (int64_t offset : offsets)
      EXPECT_EQ(ids(deepPage(sort, offset)), slice(order(sort), offset))
          << "sort " << static_cast<int>(sort) << " offset " << offset << ": no write since the walk";

  // Writes that move designs across the noted places: likes and downloads of designs deep in
  // each order, uploads at the front of the newest, a design hidden.
  int writes = 0;
  for (int n = 1; n <= 4; ++n) {
    const int64_t account = device(n);
    for (Sort sort : {Sort::kMostLiked, Sort::kMostDownloaded}) {
      const int64_t deepOne = order(sort)[150 + n];
      ASSERT_TRUE(sort == Sort::kMostLiked ? exact_->like(account, deepOne) : exact_->download(account, deepOne));
      ++writes;
    }
    ASSERT_TRUE(exact_->insertDesign(owner_, Design{}, 2000 + n, 0, 0));
    ++writes;
  }
  ASSERT_TRUE(exact_->setHidden(order(Sort::kNewest)[60], true));
  ++writes;

  for (Sort sort : kSorts) {
    const std::vector<int64_t> all = order(sort);
    for (int64_t offset : offsets) {
      SCOPED_TRACE("sort " + std::to_string(static_cast<int>(sort)) + " offset " + std::to_string(offset));
      const Store::Page p = deepPage(sort, offset);
      const std::vector<int64_t> got = ids(p);
      EXPECT_EQ(p.total, static_cast<int64_t>(all.size()));
      EXPECT_EQ(got.size(), slice(all, offset).size()) << "as many designs as the total leaves";
      if (got.empty()) continue;
      // One unbroken run of the order as it is now, starting near the asked place.
      const auto at = std::find(all.begin(), all.end(), got.front());
      ASSERT_NE(at, all.end());
      const int64_t start = at - all.begin();
      EXPECT_EQ(got, slice(all, start));
      EXPECT_LE(std::abs(start - offset), writes);
    }
  }

  // Each deep read asks for a new walk (the version moved); once they have ended, exact again.
  for (Sort sort : kSorts)
    for (int64_t offset : offsets)
      EXPECT_TRUE(eventually([&] { return ids(deepPage(sort, offset)) == slice(order(sort), offset); }))
          << "sort " << static_cast<int>(sort) << " offset " << offset;
}

TEST_P(DeepPages, AStoreClosesWhileItsWalksAreAsked) {
  for (int round = 0; round < 5; ++round) {
    auto s = Store::open(db_.url(), 1);
    ASSERT_TRUE(s);
    s.value()->setPaging({0, 2, 0});
    for (Sort sort : kSorts) ASSERT_TRUE(s.value()->list(sort, 150, kPerPage, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, DeepPages, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
