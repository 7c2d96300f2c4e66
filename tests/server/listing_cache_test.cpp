// Guards the shared listing pages and keyset paging, on both storage backends, against:
// - a cached page served after a write that changed it: a like, download, upload, report that
//   hides, operator hide, restore or delete (operators write from another process, so only
//   the database can tell the server);
// - one caller's "chkGood", "sendtime" or "chkKey" leaking into another caller's reply;
// - a cached reply that differs in any byte from the one built on a miss, plain or gzip, or a
//   spliced gzip body that is not one valid stream of exactly the plain bytes;
// - keyset pages that skip or repeat designs among equal sort values, or that resume from a
//   place the last write moved;
// - a web page and an app page of the same sort and page taken for each other, and design
//   pages (one per design, so many) pushing the listing pages out of a full cache;
// - a page answered without the database (its likers kept, the version known cheaply) after
//   an operator command of another process changed it, after a like through this server
//   (the liker's own "chkGood" and the count), or, on PostgreSQL with change notices, after
//   another server's write once its notice is out;
// - with the shipped lag: a like, download or upload that drops the kept pages of everyone
//   (the pages are read again), a device that does not see its own like or upload on its next
//   listing, an upload missing from the newest order's first page, an upload that drops the
//   order's later pages (they age out with the lag), or another device's write unseen past
//   the lag; a device's own like or download that makes it read again pages that
//   do not show the design (or fails to on the page that does); another server's notice that
//   drops the kept pages at once instead of letting them age out with the lag; a page past
//   its lag served on for ever to readers that list all the time, or read again by a caller
//   that then waits for it instead of behind the callers;
// - a like or an upload put into the kept pages (instead of their being read again) that
//   shows other than a read of the database would, or is missing for the writer, or is undone
//   for everyone by a read of the page that began before it was put in; an upload
//   that makes its uploader read again pages it does not land on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "server/base/Gzip.h"
#include "server/listing/ListingCache.h"
#include "server/operations/AdminCommands.h"
#include "tests/server/ServerHarness.h"

namespace {

class ListingCacheTest : public testing::TestWithParam<Backend> {
 public:
  void SetUp() override {
    ServerConfig config = ServerHarness::defaultConfig();
    config.reportThreshold = 2;
    config.reportMinAgeSeconds = 10;
    server = std::make_unique<ServerHarness>(GetParam(), config);
    ASSERT_TRUE(server->ok()) << server->error();
    server->service().setListingLag(0);  // these cases ask for every write on the next listing
  }

  Fields listFields(const std::string& uuid, int mode, int page, int perPage = 6) {
    Fields f = server->envelope(uuid);
    f.insert(f.end(), {{"PAGEITEMCNT", std::to_string(perPage)},
                       {"pageCnt", std::to_string(page)},
                       {"selectMode", std::to_string(mode)}});
    return f;
  }
  ServerHarness::Reply listRaw(const std::string& uuid, int mode, int page, bool gzip, int perPage = 6) {
    return server->postRaw("app_getDataListTiara.php", formEncode(listFields(uuid, mode, page, perPage)), gzip);
  }
  Json list(const std::string& uuid, int mode, int page = 1, int perPage = 6) {
    auto r = listRaw(uuid, mode, page, false, perPage);
    EXPECT_TRUE(ServerHarness::signedFor(r.json, uuid, server->config().checkKey)) << r.body;
    EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.body;
    return r.json;
  }
  static std::vector<int64_t> infoNos(const Json& page) {
    std::vector<int64_t> out;
    for (int i = 0; i < page.value("getCnt", 0); ++i) out.push_back(page["infoNo" + std::to_string(i)]);
    return out;
  }
  int64_t accountOf(const std::string& uuid) {
    auto a = server->store().findDevice(uuid);
    return a && a.value() ? (*a)->accountId : 0;
  }
  Json act(const std::string& script, const std::string& uuid, int64_t infoNo) {
    return server->signedPost(script, uuid, {{"infoNo", std::to_string(infoNo)}}).json;
  }

  // PostgreSQL's change notices, listened to before the test goes on.
  void followChanges() {
    server->service().followChanges(server->dbUrl());
    bool ready = false;
    for (int i = 0; i < 1000 && ServiceStatus::readiness(server->service().status(), ready)["changes"] != "listening";
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ServiceStatus::readiness(server->service().status(), ready)["changes"], "listening");
  }

  std::unique_ptr<ServerHarness> server;
};

TEST_P(ListingCacheTest, EveryListingWriteIsSeenByTheNextRequest) {
  struct Case {
    const char* what;
    // Changes the listing of `design` (owned by `owner`); returns nothing.
    std::function<void(ListingCacheTest&, const std::string& owner, const std::string& other, int64_t design)> write;
    // What the first page of each sort must show afterwards, given the page as JSON.
    std::function<void(const Json& page, int64_t design)> check;
    bool hiddenFirst = false;  // the design is hidden while the pages are cached
  };
  auto operatorDoes = [](const char* command) {
    return [command](ListingCacheTest& t, const std::string&, const std::string&, int64_t design) {
      std::ostringstream out;
      AdminCommands admin(t.server->store(), out);
      Status st = std::string(command) == "hide"      ? admin.hide(design)
                  : std::string(command) == "restore" ? admin.restore(design)
                                                      : admin.remove(design);
      ASSERT_TRUE(st) << st.error();
    };
  };
  auto gone = [](const Json& page, int64_t design) {
    EXPECT_EQ(page["ttlCnt"], 0);
    EXPECT_EQ(infoNos(page), std::vector<int64_t>{}) << design;
  };
  const Case cases[] = {
      {"like",
       [](ListingCacheTest& t, const std::string&, const std::string& other, int64_t d) {
         EXPECT_EQ(t.act("app_updataGoodItemTiara.php", other, d)["errorstatus"], 0);
       },
       [](const Json& page, int64_t) { EXPECT_EQ(page["goodCnt0"], 1); }},
      {"download",
       [](ListingCacheTest& t, const std::string&, const std::string& other, int64_t d) {
         EXPECT_EQ(t.act("app_updataDLItemTiara.php", other, d)["errorstatus"], 0);
       },
       [](const Json& page, int64_t) { EXPECT_EQ(page["dlcnt0"], 1); }},
      {"upload",
       [](ListingCacheTest& t, const std::string&, const std::string& other, int64_t) {
         auto r = t.server->signedPost("app_updataTiaraData.php", other, t.server->designFields(3, 7));
         EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.body;
       },
       [](const Json& page, int64_t d) {
         EXPECT_EQ(page["ttlCnt"], 2);
         EXPECT_EQ(infoNos(page).size(), 2u);
         EXPECT_NE(infoNos(page).front() == d, infoNos(page).back() == d) << "the first design is listed once";
       }},
      {"reports that hide",
       [](ListingCacheTest& t, const std::string&, const std::string&, int64_t d) {
         std::vector<std::string> reporters = {t.server->newDevice(), t.server->newDevice()};
         t.server->advance(60);
         for (const auto& r : reporters) EXPECT_EQ(t.act("app_updataTuuhouItemTiara.php", r, d)["errorstatus"], 0);
       },
       gone},
      {"operator hide", operatorDoes("hide"), gone},
      {"operator restore", operatorDoes("restore"),
       [](const Json& page, int64_t d) { EXPECT_EQ(infoNos(page), std::vector<int64_t>{d}); }, true},
      {"operator delete", operatorDoes("delete"), gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string owner = server->newDevice(), other = server->newDevice();
    auto up = server->signedPost("app_updataTiaraData.php", owner, server->designFields(4));
    ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
    const int64_t design = server->store().list(Store::Sort::kNewest, 0, 1, 0)->designs.at(0).infoNo;
    if (c.hiddenFirst) {
      ASSERT_TRUE(server->store().setHidden(design, true).value());
    }
    for (int mode = 1; mode <= 4; ++mode) {
      list(owner, mode);  // cached now
      listRaw(owner, mode, 1, true);
    }
    c.write(*this, owner, other, design);
    for (int mode = 1; mode <= 4; ++mode) {
      SCOPED_TRACE(mode);
      c.check(list(owner, mode), design);
      auto zipped = listRaw(owner, mode, 1, true);
      auto plain = listRaw(owner, mode, 1, false);
      if (zipped.contentEncoding == "gzip") {
        auto unzipped = Gzip::decompress(zipped.body);
        ASSERT_TRUE(unzipped) << unzipped.error();
        EXPECT_EQ(unzipped.value(), plain.body);
      }
    }
  }
}

TEST_P(ListingCacheTest, CallersShareThePageButNotTheirOwnMembers) {
  const std::string owner = server->newDevice(), liker = server->newDevice(), other = server->newDevice();
  for (int salt = 0; salt < 3; ++salt) {
    auto r = server->signedPost("app_updataTiaraData.php", owner, server->designFields(Design::kMaxJewels, salt));
    ASSERT_EQ(r.json.value("errorstatus", -1), 0) << r.body;
    server->advance(4000);
  }
  const std::vector<int64_t> ids = infoNos(list(owner, 1));
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_EQ(act("app_updataGoodItemTiara.php", liker, ids[1])["errorstatus"], 0);

  // A miss, then hits: byte for byte the same reply for the same caller and second, plain and gzip.
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip);
    const auto miss = listRaw(liker, 2, 1, gzip);
    const auto hit = listRaw(liker, 2, 1, gzip);
    EXPECT_EQ(hit.body, miss.body);
    EXPECT_EQ(hit.contentEncoding, gzip ? "gzip" : "");
    if (gzip) {
      auto unzipped = Gzip::decompress(hit.body);
      ASSERT_TRUE(unzipped) << unzipped.error();
      EXPECT_EQ(unzipped.value(), listRaw(liker, 2, 1, false).body);
    }
  }
  // Each caller sees its own likes and signature on the shared page.
  server->advance(1);
  Json mine = list(liker, 2), theirs = list(other, 2);
  EXPECT_EQ(infoNos(mine), infoNos(theirs));
  EXPECT_EQ(mine["infoNo0"], ids[1]);  // the liked one leads the most-liked order
  EXPECT_EQ(mine["chkGood0"], 1);
  EXPECT_EQ(theirs["chkGood0"], 0);
  EXPECT_EQ(mine["chkGood1"], 0);
  EXPECT_NE(mine["chkKey"], theirs["chkKey"]);
  // Apart from those members the replies are equal.
  for (Json* j : {&mine, &theirs})
    for (const char* k : {"chkKey", "chkGood0", "chkGood1", "chkGood2"}) j->erase(k);
  EXPECT_EQ(mine, theirs);
}

TEST_P(ListingCacheTest, KeysetPagesMatchTheWholeOrderAmongTies) {
  const std::string viewer = server->newDevice();
  const int64_t account = accountOf(server->newDevice());
  Design d;
  d.baseId = server->catalogue().bases.front().id;
  // 40 designs with likes and downloads in few values, so most pages start inside a run of ties.
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(server->store().insertDesign(account, d, server->now() - i % 5, i % 3, i % 2));
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    auto whole = server->store().list(static_cast<Store::Sort>(mode), 0, 1000, 0);
    ASSERT_TRUE(whole) << whole.error();
    std::vector<int64_t> expected;
    for (const auto& l : whole->designs) expected.push_back(l.infoNo);
    // Forwards page by page (each resumes where the last ended), then deep jumps backwards.
    std::vector<int64_t> walked;
    for (int page = 1; page <= 14; ++page) {
      auto ids = infoNos(list(viewer, mode, page, 3));
      walked.insert(walked.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(walked, expected);
    for (int page : {10, 7, 2}) {
      std::vector<int64_t> want(expected.begin() + (page - 1) * 4, expected.begin() + page * 4);
      EXPECT_EQ(infoNos(list(viewer, mode, page, 4)), want) << page;
    }
  }
  // A like reorders the most-liked listing: places known before it must not be used after it.
  auto before = server->store().list(Store::Sort::kMostLiked, 0, 1000, 0);
  const int64_t last = before->designs.back().infoNo;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(act("app_updataGoodItemTiara.php", server->newDevice(), last)["errorstatus"], 0);
  auto after = server->store().list(Store::Sort::kMostLiked, 0, 1000, 0);
  std::vector<int64_t> expected;
  for (const auto& l : after->designs) expected.push_back(l.infoNo);
  EXPECT_EQ(expected.front(), last);
  for (int page = 2; page <= 14; ++page) {
    std::vector<int64_t> want(expected.begin() + (page - 1) * 3, expected.begin() + std::min<size_t>(page * 3, 40));
    EXPECT_EQ(infoNos(list(viewer, 2, page, 3)), want) << page;
  }
}

TEST_P(ListingCacheTest, StoreResumesOnlyFromAPlaceOfItsOwnVersion) {
  Store& store = server->store();
  const int64_t account = accountOf(server->newDevice());
  Design d;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(store.insertDesign(account, d, 100 + i, 0, 0));
  auto first = store.list(Store::Sort::kNewest, 0, 4, 0);
  ASSERT_TRUE(first) << first.error();
  const Store::Resume place{first->designs.back().key, 4, first->version};
  auto next = store.listFrom(Store::Sort::kNewest, 6, 2, 0, place, 0);
  auto plain = store.list(Store::Sort::kNewest, 6, 2, 0);
  ASSERT_TRUE(next && plain);
  ASSERT_EQ(next->designs.size(), 2u);
  EXPECT_EQ(next->designs[0].infoNo, plain->designs[0].infoNo);
  EXPECT_EQ(next->designs[1].infoNo, plain->designs[1].infoNo);
  // An insert raises the version and shifts every place by one; the old place is not used.
  ASSERT_TRUE(store.insertDesign(account, d, 200, 0, 0));
  auto shifted = store.listFrom(Store::Sort::kNewest, 6, 2, 0, place, 0);
  auto truth = store.list(Store::Sort::kNewest, 6, 2, 0);
  ASSERT_TRUE(shifted && truth);
  EXPECT_GT(shifted->version, first->version);
  EXPECT_EQ(shifted->designs[0].infoNo, truth->designs[0].infoNo);
}

TEST_P(ListingCacheTest, PagesAnsweredWithoutTheDatabaseFollowEveryWriter) {
  const bool notices = GetParam() == Backend::kPostgres;
  if (notices) {
    ASSERT_NO_FATAL_FAILURE(followChanges());
  }
  const std::string owner = server->newDevice(), liker = server->newDevice();
  auto up = server->signedPost("app_updataTiaraData.php", owner, server->designFields(4));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  const int64_t design = infoNos(list(owner, 1)).at(0);
  auto operatorRuns = [&](const char* command) {
    const std::string line = std::string(LUMITROVE_SERVER_BIN) + " --db '" + server->dbUrl() + "' admin " + command +
                             " " + std::to_string(design) + " >/dev/null";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  };
  auto anotherServerLikes = [&] {
    auto other = Store::open(server->dbUrl(), 1);
    ASSERT_TRUE(other) << other.error();
    ASSERT_EQ((*other)->like(accountOf(server->newDevice()), design).value(), Store::Action::kCounted);
  };
  struct Case {
    const char* what;
    std::function<void()> write;
    std::function<bool(const Json& page)> shows;  // the write shows on the owner's page
    bool atOnce;  // seen by the very next request (else within seconds: a notice of another server)
  };
  const Case cases[] = {
      {"hide by an operator command", [&] { operatorRuns("hide"); }, [](const Json& p) { return p["ttlCnt"] == 0; },
       !notices},
      {"restore by an operator command", [&] { operatorRuns("restore"); },
       [](const Json& p) { return p["ttlCnt"] == 1; }, !notices},
      {"a like through this server",
       [&] { EXPECT_EQ(act("app_updataGoodItemTiara.php", liker, design)["errorstatus"], 0); },
       [](const Json& p) { return p["goodCnt0"] == 1; }, true},
      {"a like by another server", anotherServerLikes, [](const Json& p) { return p["goodCnt0"] == 2; }, !notices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) list(owner, 1);  // cached, then answered from the cache
    c.write();
    bool shown = c.shows(list(owner, 1));
    if (!c.atOnce)
      for (int i = 0; i < 1000 && !shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shown = c.shows(list(owner, 1));
      }
    EXPECT_TRUE(shown);
  }
  // The liker's own mark, from the page's kept likers, on repeated answers.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list(liker, 1)["chkGood0"], 1);
    EXPECT_EQ(list(owner, 1)["chkGood0"], 1) << "its own";
    EXPECT_EQ(list(server->newDevice(), 1)["chkGood0"], 0);
  }
}

TEST_P(ListingCacheTest, PagesOutliveOthersWritesForTheLagButNeverTheirOwn) {
  server->service().setListingLag(GalleryService::kListingLagMicros);
  const std::string owner = server->newDevice(), liker = server->newDevice(), reader = server->newDevice();
  auto up = server->signedPost("app_updataTiaraData.php", owner, server->designFields(4));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  const int64_t design = infoNos(list(owner, 1)).at(0);
  const auto cachedAt = std::chrono::steady_clock::now();
  for (int mode = 1; mode <= 4; ++mode) list(reader, mode);

  ASSERT_EQ(act("app_updataGoodItemTiara.php", liker, design)["errorstatus"], 0);
  Json mine = list(liker, 2);
  EXPECT_EQ(mine["goodCnt0"], 1) << "the liker's next listing shows its like";
  EXPECT_EQ(mine["chkGood0"], 1);
  // The reader's page is the one kept (no walk of the index) while the lag has not passed.
  const int64_t walks = server->store().listWalks();
  Json theirs = list(reader, 4);
  if (std::chrono::steady_clock::now() - cachedAt < std::chrono::microseconds(GalleryService::kListingLagMicros / 2)) {
    EXPECT_EQ(server->store().listWalks(), walks) << "a like of another device dropped the reader's page";
  }
  EXPECT_EQ(theirs["chkGood0"], 0);

  // An upload is first in the newest order at once, for everyone, and in the uploader's others.
  const std::string uploader = server->newDevice();
  auto second = server->signedPost("app_updataTiaraData.php", uploader, server->designFields(2, 9));
  ASSERT_EQ(second.json.value("errorstatus", -1), 0) << second.body;
  const auto uploadedAt = std::chrono::steady_clock::now();
  const std::vector<int64_t> newest = infoNos(list(reader, 1));
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_NE(newest.front(), design) << "the upload is not first on the newest order's first page";
  EXPECT_EQ(list(uploader, 3)["ttlCnt"], 2) << "the uploader's own listing misses its upload";

  // Past the lag and the time to read again after the last write, everyone sees every write.
  std::this_thread::sleep_until(
      uploadedAt + std::chrono::microseconds(GalleryService::kListingLagMicros + GalleryService::kRefreshMicros));
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    Json page = list(reader, mode);
    EXPECT_EQ(page["ttlCnt"], 2);
    const auto ids = infoNos(page);
    const size_t at = std::find(ids.begin(), ids.end(), design) - ids.begin();
    ASSERT_LT(at, ids.size());
    EXPECT_EQ(page["goodCnt" + std::to_string(at)], 1);
  }
}

TEST_P(ListingCacheTest, AnUploadLeavesTheNewestOrdersLaterPagesToTheLag) {
  server->service().setListingLag(GalleryService::kListingLagMicros);
  auto upload = [&](int jewels) {
    auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(jewels));
    ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  };
  upload(4);
  upload(2);
  const std::string reader = server->newDevice();
  const std::vector<int64_t> before = infoNos(list(reader, 1, 1, 6));
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(infoNos(list(reader, 1, 1, 1)), std::vector<int64_t>{before[0]});
  ASSERT_EQ(infoNos(list(reader, 1, 2, 1)), std::vector<int64_t>{before[1]});
  const auto keptAt = std::chrono::steady_clock::now();

  upload(3);
  const auto uploadedAt = std::chrono::steady_clock::now();
  const std::vector<int64_t> first = infoNos(list(reader, 1, 1, 1));
  EXPECT_NE(first, std::vector<int64_t>{before[0]}) << "the upload is not on the newest order's first page at once";
  const int64_t walks = server->store().listWalks();
  const std::vector<int64_t> second = infoNos(list(reader, 1, 2, 1));
  if (std::chrono::steady_clock::now() - keptAt < std::chrono::microseconds(GalleryService::kListingLagMicros / 2)) {
    EXPECT_EQ(server->store().listWalks(), walks) << "the upload dropped the newest order's later page";
    EXPECT_EQ(second, std::vector<int64_t>{before[1]});
  }
  std::this_thread::sleep_until(
      uploadedAt + std::chrono::microseconds(GalleryService::kListingLagMicros + GalleryService::kRefreshMicros));
  EXPECT_EQ(infoNos(list(reader, 1, 2, 1)), std::vector<int64_t>{before[0]}) << "page 2, shifted, past the lag";
}

TEST_P(ListingCacheTest, ReadersListingAllTheTimeSeeAnotherDevicesLikeOnceThePageIsReadAgain) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.addressBurst = config.addressPerMinute = config.deviceBurst = config.devicePerMinute = 1'000'000'000;
  server = std::make_unique<ServerHarness>(GetParam(), config);  // the readers list as fast as they can
  ASSERT_TRUE(server->ok()) << server->error();
  auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(4));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  std::vector<std::string> readers;
  for (int i = 0; i < 4; ++i) readers.push_back(server->newDevice());
  const int64_t design = infoNos(list(readers[0], 2)).at(0);
  std::atomic<bool> liked{false}, stop{false};
  std::vector<int> seenAfter(readers.size(), -1);  // ms from the like to the reader's first sight of it
  std::vector<std::string> faults(readers.size());
  std::chrono::steady_clock::time_point likedAt;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < readers.size(); ++i)
    threads.emplace_back([&, i] {
      while (!stop) {
        const bool after = liked;
        auto r = listRaw(readers[i], 2, 1, false);
        const bool shows = r.json.value("goodCnt0", -1) == 1;
        if (shows && seenAfter[i] < 0)
          seenAfter[i] =
              int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - likedAt)
                      .count());
        if (!shows && seenAfter[i] >= 0 && after) faults[i] = "the like showed, then went away";
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  likedAt = std::chrono::steady_clock::now();
  liked = true;
  ASSERT_EQ(act("app_updataGoodItemTiara.php", server->newDevice(), design)["errorstatus"], 0);
  const auto bound = std::chrono::microseconds(GalleryService::kListingLagMicros + GalleryService::kRefreshMicros);
  std::this_thread::sleep_until(likedAt + bound + std::chrono::seconds(1));
  stop = true;
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE("reader " + std::to_string(i));
    EXPECT_EQ(faults[i], "");
    EXPECT_GE(seenAfter[i], 0) << "a page past its lag was served on and on while nobody read it again";
  }
}

TEST_P(ListingCacheTest, APagePastItsLagIsReadAgainBehindItsCallers) {
  server->service().setListingLag(GalleryService::kListingLagMicros);
  auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(4));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  const std::string reader = server->newDevice();
  const int64_t design = infoNos(list(reader, 2)).at(0);
  const auto keptAt = std::chrono::steady_clock::now();
  auto other = Store::open(server->dbUrl(), 1);  // another server's like: this one hears nothing of it
  ASSERT_TRUE(other) << other.error();
  ASSERT_EQ((*other)->like(accountOf(server->newDevice()), design).value(), Store::Action::kCounted);

  const auto lag = std::chrono::microseconds(GalleryService::kListingLagMicros);
  const auto bound = lag + std::chrono::microseconds(GalleryService::kRefreshMicros);
  std::this_thread::sleep_until(keptAt + lag);
  Json first = list(reader, 2);
  if (std::chrono::steady_clock::now() - keptAt < lag + (bound - lag) / 2) {
    EXPECT_EQ(first["goodCnt0"], 0) << "the first caller past the lag waited for the page to be read again";
  }
  bool shown = first["goodCnt0"] == 1;
  while (!shown && std::chrono::steady_clock::now() - keptAt < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shown = list(reader, 2)["goodCnt0"] == 1;
  }
  EXPECT_TRUE(shown) << "the page was not read again within the lag and the time to read it";
}

TEST_P(ListingCacheTest, LikesPutIntoAPageAreNotUndoneByAReadThatBeganBeforeThem) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.addressBurst = config.addressPerMinute = config.deviceBurst = config.devicePerMinute = 1'000'000'000;
  config.registerBurst = config.registerPerHour = 1'000'000;
  server = std::make_unique<ServerHarness>(GetParam(), config);  // as fast as they can
  ASSERT_TRUE(server->ok()) << server->error();
  auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(4));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  const std::string reader = server->newDevice();
  const int64_t design = infoNos(list(reader, 1)).at(0);
  std::vector<std::string> likers;
  for (int i = 0; i < 2400; ++i) likers.push_back(server->newDevice());
  // Likes come all the time from four devices at once, so each read of the page again past
  // the lag (in the background) begins before some like that is put into the kept page while
  // it runs.
  std::atomic<bool> stop{false};
  std::string fault;
  std::thread reading([&] {
    int64_t highest = 0;
    while (!stop) {
      const int64_t seen = listRaw(reader, 1, 1, false).json.value("goodCnt0", int64_t{-1});
      if (seen < highest && fault.empty())
        fault = "the count went back from " + std::to_string(highest) + " to " + std::to_string(seen);
      highest = std::max(highest, seen);
    }
  });
  std::vector<std::thread> liking;
  std::atomic<int> failed{0};
  for (size_t t = 0; t < 4; ++t)
    liking.emplace_back([&, t] {
      for (size_t i = t; i < likers.size(); i += 4)
        if (act("app_updataGoodItemTiara.php", likers[i], design)["errorstatus"] != 0) ++failed;
    });
  for (auto& t : liking) t.join();
  stop = true;
  reading.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(fault, "");
}

TEST_P(ListingCacheTest, OwnLikeIsReadAgainOnlyWhereThePageShowsTheDesign) {
  server->service().setListingLag(GalleryService::kListingLagMicros);
  const std::string liker = server->newDevice();
  for (int jewels : {4, 2}) {  // two owners: one upload each within the upload interval
    auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(jewels));
    ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  }
  // Pages of one design each in the newest order: page 1 the second upload, page 2 the first.
  const std::vector<int64_t> newest = infoNos(list(liker, 1, 1, 6));
  ASSERT_EQ(newest.size(), 2u);
  ASSERT_EQ(infoNos(list(liker, 1, 1, 1)), std::vector<int64_t>{newest[0]});
  ASSERT_EQ(infoNos(list(liker, 1, 2, 1)), std::vector<int64_t>{newest[1]});
  const auto keptAt = std::chrono::steady_clock::now();

  ASSERT_EQ(act("app_updataGoodItemTiara.php", liker, newest[1])["errorstatus"], 0);
  const int64_t walks = server->store().listWalks();
  Json other = list(liker, 1, 1, 1);
  if (std::chrono::steady_clock::now() - keptAt < std::chrono::microseconds(GalleryService::kListingLagMicros / 2)) {
    EXPECT_EQ(server->store().listWalks(), walks) << "the liker's page without the liked design was read again";
  }
  EXPECT_EQ(other["chkGood0"], 0);
  Json liked = list(liker, 1, 2, 1);
  EXPECT_EQ(liked["goodCnt0"], 1) << "the liker's next listing of the page that shows the design misses its like";
  EXPECT_EQ(liked["chkGood0"], 1);
  // A download shows the same way.
  ASSERT_EQ(act("app_updataDLItemTiara.php", liker, newest[1])["errorstatus"], 0);
  EXPECT_EQ(list(liker, 1, 2, 1)["dlcnt0"], 1);
}

TEST_P(ListingCacheTest, LikesAndUploadsArePutIntoTheKeptPagesAsAReadWouldShowThem) {
  server->service().setListingLag(GalleryService::kListingLagMicros);
  // Most liked, a design a page: d1 (2 likes), d2 (1), d4 (0), d3 (0); newest: d4, d3, d2, d1.
  std::vector<int64_t> d;
  for (int jewels : {4, 2, 3, 5}) {
    auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(jewels, jewels));
    ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
    d.push_back(infoNos(list(server->newDevice(), 1)).at(0));
  }
  for (int likes : {2, 1})
    for (int i = 0; i < likes; ++i)
      ASSERT_EQ(act("app_updataGoodItemTiara.php", server->newDevice(), d[2 - likes])["errorstatus"], 0);
  const std::string reader = server->newDevice(), uploader = server->newDevice(), liker = server->newDevice();
  server->advance(3600);  // past the upload interval of every device
  auto pages = [&](const std::string& who, int mode) {
    std::vector<int64_t> out;
    for (int p = 1; p <= 4; ++p) out.push_back(infoNos(list(who, mode, p, 1)).at(0));
    return out;
  };
  // A page without what differs per caller and per request.
  auto kept = [](const Json& j) {
    Json out = Json::object();
    for (const auto& [member, value] : j.items())
      if (member != "sendtime" && member != "chkKey" && member != "chkGood0") out[member] = value;
    return out;
  };
  // The page once the lag has passed since `since`: as a read of the database gives it.
  auto readAgain = [&](int mode, int page, std::chrono::steady_clock::time_point since) {
    std::this_thread::sleep_until(
        since + std::chrono::microseconds(GalleryService::kListingLagMicros + GalleryService::kRefreshMicros));
    return kept(list(server->newDevice(), mode, page, 1));
  };
  ASSERT_EQ(pages(reader, 2), (std::vector<int64_t>{d[0], d[1], d[3], d[2]}));
  ASSERT_EQ(pages(reader, 1), (std::vector<int64_t>{d[3], d[2], d[1], d[0]}));
  const auto keptAt = std::chrono::steady_clock::now();
  const auto soon = [&] {
    return std::chrono::steady_clock::now() - keptAt < std::chrono::microseconds(GalleryService::kListingLagMicros / 2);
  };

  auto up = server->signedPost("app_updataTiaraData.php", uploader, server->designFields(6, 6));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  const auto uploadedAt = std::chrono::steady_clock::now();
  const int64_t walks = server->store().listWalks();
  // The upload lands on the most-liked order's third page and the newest order's first.
  Json landed = list(uploader, 2, 3, 1), first = list(reader, 1, 1, 1);
  const int64_t upload = infoNos(first).at(0);
  EXPECT_EQ(infoNos(landed), std::vector<int64_t>{upload}) << "the uploader's listing misses its upload";
  EXPECT_EQ(first["ttlCnt"], 5);
  EXPECT_EQ(infoNos(list(uploader, 2, 1, 1)), std::vector<int64_t>{d[0]});
  EXPECT_EQ(infoNos(list(uploader, 2, 2, 1)), std::vector<int64_t>{d[1]});
  if (soon()) {
    EXPECT_EQ(server->store().listWalks(), walks) << "a page the upload was put into, or one it does not land on, "
                                                     "was read again";
  }
  const Json landedKept = kept(landed), firstKept = kept(first);

  // A like shows on the kept pages of the design, for the liker and everyone else (d1 stays
  // first in the most-liked order, so the like moves nothing).
  ASSERT_EQ(act("app_updataGoodItemTiara.php", liker, d[0])["errorstatus"], 0);
  const auto likedAt = std::chrono::steady_clock::now();
  Json mine = list(liker, 2, 1, 1), theirs = list(reader, 2, 1, 1);
  EXPECT_EQ(mine["goodCnt0"], 3);
  EXPECT_EQ(mine["chkGood0"], 1);
  EXPECT_EQ(theirs["goodCnt0"], 3);
  EXPECT_EQ(theirs["chkGood0"], 0);
  if (soon()) {
    EXPECT_EQ(server->store().listWalks(), walks) << "a page the like was put into was read again";
  }
  const Json likedKept = kept(theirs);

  // Each is what a read of the database gives, once the lag has passed.
  EXPECT_EQ(readAgain(2, 3, uploadedAt), landedKept);
  EXPECT_EQ(readAgain(1, 1, uploadedAt), firstKept);
  // The upload shifted the newest order's second page by one design since.
  Json second = readAgain(1, 2, likedAt);
  EXPECT_EQ(infoNos(second), std::vector<int64_t>{d[3]});
  Json liked = readAgain(2, 1, likedAt);
  Json likedPage = likedKept;
  likedPage.erase("ttlCnt");  // the upload's total shows past the lag
  liked.erase("ttlCnt");
  EXPECT_EQ(liked, likedPage);
}

TEST_P(ListingCacheTest, AnotherServersWriteKeepsThePagesForTheLag) {
  if (GetParam() != Backend::kPostgres) GTEST_SKIP() << "change notices are PostgreSQL's";
  server->service().setListingLag(GalleryService::kListingLagMicros);
  ASSERT_NO_FATAL_FAILURE(followChanges());
  auto up = server->signedPost("app_updataTiaraData.php", server->newDevice(), server->designFields(4));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.body;
  const std::string reader = server->newDevice();
  const int64_t design = infoNos(list(reader, 2)).at(0);
  const auto keptAt = std::chrono::steady_clock::now();
  const auto heardBefore = server->service().cheapVersion();

  auto other = Store::open(server->dbUrl(), 1);
  ASSERT_TRUE(other) << other.error();
  ASSERT_EQ((*other)->like(accountOf(server->newDevice()), design).value(), Store::Action::kCounted);
  for (int i = 0; i < 1000 && server->service().cheapVersion() == heardBefore; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(server->service().cheapVersion(), heardBefore) << "the notice of the other server's like never came";
  const int64_t walks = server->store().listWalks();
  list(reader, 2);
  if (std::chrono::steady_clock::now() - keptAt < std::chrono::microseconds(GalleryService::kListingLagMicros / 2)) {
    EXPECT_EQ(server->store().listWalks(), walks) << "the notice of another server's like dropped the kept page";
  }
  bool shown = false;
  for (int i = 0; i < 500 && !shown; ++i) {
    shown = list(reader, 2)["goodCnt0"] == 1;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(shown) << "another server's like never showed";
}

INSTANTIATE_TEST_SUITE_P(Backends, ListingCacheTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);

TEST(ListingCacheBounds, WebPagesAndDesignPagesKeepToTheirOwn) {
  ListingCache cache(4);
  auto entry = [](int64_t version, const char* bytes) {
    return std::shared_ptr<const ListingCache::Entry>(std::make_shared<ListingCache::Entry>(version, bytes));
  };
  const ListingCache::Key app{Store::Sort::kTrending, 2, 24, ListingCache::Form::kAppJson};
  const ListingCache::Key web{Store::Sort::kTrending, 2, 24, ListingCache::Form::kWebPage};
  cache.put(app, entry(1, "json"));
  cache.put(web, entry(1, "html"));
  for (int64_t id = 1; id <= 50; ++id) cache.putDesign(id, entry(1, "design"));
  ASSERT_TRUE(cache.find(app));
  ASSERT_TRUE(cache.find(web));
  EXPECT_EQ(cache.find(app)->bytes, "json");
  EXPECT_EQ(cache.find(web)->bytes, "html");
  EXPECT_FALSE(cache.findDesign(1)) << "the design pages start over when full";
  EXPECT_EQ(cache.findDesign(50)->bytes, "design");
  // An older version never replaces a newer one.
  cache.putDesign(50, entry(3, "new"));
  cache.putDesign(50, entry(2, "old"));
  EXPECT_EQ(cache.findDesign(50)->bytes, "new");
}

}  // namespace

TEST(ListingCacheUnit, PlacesAndPagesOfAnOlderVersionAreNotKept) {
  ListingCache cache;
  cache.notePlace(Store::Sort::kNewest, 6, {0, 0, 50}, 3);
  cache.notePlace(Store::Sort::kNewest, 12, {0, 0, 40}, 3);
  auto r = cache.resumeFor(Store::Sort::kNewest, 15, 3);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->offset, 12);
  EXPECT_EQ(r->after.id, 40);
  EXPECT_FALSE(cache.resumeFor(Store::Sort::kNewest, 5, 3));
  EXPECT_FALSE(cache.resumeFor(Store::Sort::kNewest, 15, 4));
  EXPECT_FALSE(cache.resumeFor(Store::Sort::kMostLiked, 15, 3));
  cache.notePlace(Store::Sort::kNewest, 6, {0, 0, 51}, 4);  // a newer version drops the rest
  EXPECT_EQ(cache.resumeFor(Store::Sort::kNewest, 15, 4)->offset, 6);
  cache.notePlace(Store::Sort::kNewest, 12, {0, 0, 40}, 3);  // late news of an older version
  EXPECT_EQ(cache.resumeFor(Store::Sort::kNewest, 15, 4)->offset, 6);

  auto entry = [](int64_t version) {
    return std::shared_ptr<const ListingCache::Entry>(std::make_shared<ListingCache::Entry>(version, ""));
  };
  const ListingCache::Key key{Store::Sort::kTrending, 3, 6};
  cache.put(key, entry(5));
  EXPECT_EQ(cache.put(key, entry(4))->version, 5);
  EXPECT_EQ(cache.find(key)->version, 5);
  EXPECT_FALSE(cache.find({Store::Sort::kTrending, 3, 5}));
}
