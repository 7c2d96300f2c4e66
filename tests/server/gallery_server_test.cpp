// Guards the gallery protocol end to end, over real HTTP on both storage backends, against:
// - registration that issues weak or repeated ids, forgets a known device, refuses a device
//   whose id a restored database lost, or accepts a malformed id;
// - a signed request accepted with a wrong, upper-case or missing check key, from an unknown
//   device, at a time no time zone explains, or with a field missing, repeated, non-integer,
//   out of range, naming an unknown part, or carrying SQL or invalid UTF-8; a refused request
//   that changes anything; a reply to a forger signed for the id it named;
// - an oversized body read instead of refused;
// - a design that does not come back from the listing exactly as uploaded;
// - likes, reports or downloads counted twice for one device; chkGood for the wrong device;
// - a design over the report threshold still listed, or not listed again after a restore;
// - a second upload within the interval accepted, or a refused one consuming the interval;
// - sort orders or pages that do not hold what they promise;
// - no gzip when asked, gzip when not;
// - an access log holding device ids, keys or query strings;
// - the lookup of one design (a followed link) answering other keys or values than its listing
//   entry, another device's chkGood, a hidden, deleted or unknown design as found, or a bad
//   number as anything but a refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "server/base/DetailCode.h"
#include "server/operations/AdminCommands.h"
#include "server/protocol/DeviceId.h"
#include "tests/server/ServerHarness.h"

namespace {

// Runs each test body once per storage backend against a freshly built server. The helpers send
// signed requests as a given device and check that the reply is signed for that same device, so a
// test only has to look at the content. Tests observe effects through the listing, through the
// store directly, or by comparing snapshots of the database taken before and after.
class GalleryServerTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { start(ServerHarness::defaultConfig()); }
  // Can be called again inside a test to swap in a server with another configuration. The new
  // server takes nothing over from the old one, so devices and designs must be created after the
  // call.
  void start(ServerConfig config) {
    // The old harness must be gone before the new one is built. A plain assignment would construct
    // the new one first, and for a moment both would run side by side.
    server = nullptr;
    server = std::make_unique<ServerHarness>(GetParam(), std::move(config));
    // A fatal failure leaves only start(). When that happens under SetUp, GoogleTest skips the
    // test body, so no test runs against a server that failed to start.
    ASSERT_TRUE(server->ok()) << server->error();
    server->service().setListingLag(0);  // every write on the next listing of anyone
  }

  // Reads through the current server, so it must not be called once a test has reset the pointer.
  const std::string& key() const { return server->config().checkKey; }

  // For listings that must succeed: any error status fails the test here. Mode 1 is newest, 2 most
  // liked, 3 most downloaded and 4 trending; pages count from 1.
  Json list(const std::string& uuid, int mode, int page = 1, int perPage = 6) {
    auto r = server->signedPost("app_getDataListTiara.php", uuid,
                                {{"PAGEITEMCNT", std::to_string(perPage)},
                                 {"pageCnt", std::to_string(page)},
                                 {"selectMode", std::to_string(mode)}});
    EXPECT_TRUE(ServerHarness::signedFor(r.json, uuid, key()));
    // The default of -1 makes a reply without the field fail as well, instead of passing for a
    // success.
    EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.json.dump();
    return r.json;
  }
  // A listing is one flat object whose keys carry the position of the design: with getCnt 2 the
  // numbers are under infoNo0 and infoNo1. The result keeps the order of the reply, which the
  // sorting and paging tests compare.
  std::vector<int64_t> infoNos(const Json& page) {
    std::vector<int64_t> out;
    for (int i = 0; i < page.value("getCnt", 0); ++i) out.push_back(page["infoNo" + std::to_string(i)]);
    return out;
  }
  // Sends a request that names one design. Only the signature is checked here; errorstatus is left
  // to the caller, because some tests expect a refusal.
  Json act(const std::string& script, const std::string& uuid, int64_t infoNo) {
    auto r = server->signedPost(script, uuid, {{"infoNo", std::to_string(infoNo)}});
    EXPECT_TRUE(ServerHarness::signedFor(r.json, uuid, key()));
    return r.json;
  }
  // Uploads a design and returns its number.
  int64_t upload(const std::string& uuid, int jewels = 2, int salt = 0) {
    // A device that uploads twice must have the clock moved on by the upload interval in between,
    // or the second call fails the status check below.
    auto r = server->signedPost("app_updataTiaraData.php", uuid, server->designFields(jewels, salt));
    EXPECT_TRUE(ServerHarness::signedFor(r.json, uuid, key()));
    EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.json.dump();
    // The number is taken from the store as the first entry in newest order, so this holds only
    // while nothing newer exists. A design inserted with a future posting time would be returned
    // instead.
    auto page = server->store().list(Store::Sort::kNewest, 0, 1, 0);
    // Zero stands for a failed lookup or an empty store. It cannot be mistaken for a design, since
    // the protocol refuses infoNo 0.
    return page && !page->designs.empty() ? page->designs.front().infoNo : 0;
  }
  // Two separate checks: the first is whether the lookup itself worked, the second whether it
  // found a device. Either one failing gives 0.
  int64_t accountOf(const std::string& uuid) {
    auto a = server->store().findDevice(uuid);
    return a && a.value() ? (*a)->accountId : 0;
  }

  // Owned by the fixture and replaced by start(). A test may reset it early to shut the server
  // down before looking at what it left behind.
  std::unique_ptr<ServerHarness> server;
};

// Posted without a signature, because a device that is only now asking for an id has nothing to
// sign with.
Json registration(ServerHarness& s, const Fields& fields) { return s.post("app_init.php", fields).json; }

TEST_P(GalleryServerTest, RegistrationIssuesKeepsAndAdoptsIds) {
  // An empty uuid asks for a new id; a filled one presents an id the device already holds.
  auto init = [&](const std::string& uuid) {
    return registration(*server, {{"uuid", uuid}, {"osInfo", "Android OS 13"}, {"sendtime", "1"}, {"OS", "20"}});
  };
  Json first = init("");
  EXPECT_EQ(first["retstatus"], 1);
  EXPECT_EQ(first["errorstatus"], 0);
  // 1 only when the server has just issued the id. The known and the adopted id further down both
  // get 0.
  EXPECT_EQ(first["isInitApp"], 1);
  EXPECT_EQ(first["versionChk"], "var.1");
  std::string id = first["uuid"];
  EXPECT_TRUE(DeviceId::wellFormed(id)) << id;
  ASSERT_TRUE(first["accountID"].is_number_integer());

  // The same request again must yield another device and another account, so an empty uuid is
  // never matched to an earlier registration.
  Json second = init("");
  EXPECT_NE(second["uuid"], first["uuid"]);
  EXPECT_NE(second["accountID"], first["accountID"]);

  // Presenting an issued id returns the same id and account, so registering again does not cut a
  // device off from its designs.
  Json again = init(id);
  EXPECT_EQ(again["retstatus"], 1);
  EXPECT_EQ(again["isInitApp"], 0);
  EXPECT_EQ(again["uuid"], id);
  EXPECT_EQ(again["accountID"], first["accountID"]);

  // An id from before a database restore: taken as given, and it can sign at once.
  const std::string restored = "0123456789abcdef0123456789abcdef";
  Json adopted = init(restored);
  EXPECT_EQ(adopted["retstatus"], 1);
  EXPECT_EQ(adopted["isInitApp"], 0);
  EXPECT_EQ(adopted["uuid"], restored);
  // The listing is signed with the adopted id, so its success shows that the device was really
  // stored and not merely echoed back.
  EXPECT_EQ(list(restored, 1)["ttlCnt"], 0);
}

TEST_P(GalleryServerTest, MalformedIdsAreRefusedAtRegistration) {
  // Each case breaks one rule. The invalid UTF-8 id is 31 letters plus one byte, so its length of
  // 32 is right and only the content is wrong. In the repeated case either value alone would be
  // accepted, so it passes only if the repeat itself is refused. A missing uuid is refused
  // although an empty one is a valid request.
  const std::pair<const char*, Fields> cases[] = {
      {"upper case", {{"uuid", "0123456789ABCDEF0123456789ABCDEF"}}},
      {"31 digits", {{"uuid", "0123456789abcdef0123456789abcde"}}},
      {"33 digits", {{"uuid", "0123456789abcdef0123456789abcdef0"}}},
      {"SQL", {{"uuid", "x' OR '1'='1'; DROP TABLE devices; --"}}},
      {"invalid UTF-8", {{"uuid", std::string(31, 'a') + "\xff"}}},
      {"missing", {{"osInfo", "x"}}},
      {"repeated", {{"uuid", ""}, {"uuid", "0123456789abcdef0123456789abcdef"}}},
  };
  const std::string before = server->snapshot();
  for (const auto& [name, fields] : cases) {
    SCOPED_TRACE(name);
    Json r = registration(*server, fields);
    ASSERT_TRUE(r.is_object());
    // The defaults are the success values, so a reply lacking either field fails the check.
    EXPECT_NE(r.value("retstatus", 1), 1);
    EXPECT_NE(r.value("errorstatus", 0), 0);
    EXPECT_FALSE(r.contains("uuid"));
  }
  // Compared once after all cases, so a single row left by any of them shows up here.
  EXPECT_EQ(server->snapshot(), before);
}

TEST_P(GalleryServerTest, UploadedDesignComesBackExactly) {
  const std::string a = server->newDevice();
  // The largest design allowed, so the jewel fields are checked up to the last index.
  Fields sent = server->designFields(Design::kMaxJewels, 7);
  auto r = server->signedPost("app_updataTiaraData.php", a, sent);
  ASSERT_TRUE(ServerHarness::signedFor(r.json, a, key()));
  ASSERT_EQ(r.json["errorstatus"], 0) << r.json.dump();
  EXPECT_EQ(r.json["errorstatusSub"], 0);

  Json page = list(a, 1);
  ASSERT_EQ(page["ttlCnt"], 1);
  ASSERT_EQ(page["getCnt"], 1);
  EXPECT_GT(page["infoNo0"].get<int64_t>(), 0);
  EXPECT_EQ(page["goodCnt0"], 0);
  EXPECT_EQ(page["chkGood0"], 1) << "one's own design is marked as liked: a like of it would not count";
  EXPECT_EQ(page["dlcnt0"], 0);
  // Goes through what was sent, not what came back, so a field dropped by the server is noticed.
  // Values leave as form text and return as JSON numbers, hence the comparison as integers.
  for (const auto& [name, value] : sent) {
    // Upload "jwscale7" is listed as "jw0scale7"; the rest gain the design index.
    std::string listed = name.rfind("jw", 0) == 0 ? "jw0" + name.substr(2) : name + "0";
    ASSERT_TRUE(page.contains(listed)) << listed;
    EXPECT_EQ(page[listed].get<int64_t>(), std::stoll(value)) << listed;
  }

  // Exactly the interval, the earliest moment at which the same device may upload again.
  server->advance(server->config().uploadIntervalSeconds);
  upload(a, 0);
  // Newest first puts the design without jewels at index 0 and moves the full one to index 1.
  page = list(a, 1);
  EXPECT_EQ(page["jitemCnt0"], 0);
  // With no jewels there must be no jewel keys at all, not keys filled with zeros.
  EXPECT_FALSE(page.contains("jw0itemID0"));
}

TEST_P(GalleryServerTest, LikeReportDownloadCountOncePerDevice) {
  const std::string a = server->newDevice(), b = server->newDevice(), c = server->newDevice();
  const int64_t design = upload(a);
  server->advance(server->config().reportMinAgeSeconds);  // old enough to report
  for (const char* script :
       {"app_updataGoodItemTiara.php", "app_updataTuuhouItemTiara.php", "app_updataDLItemTiara.php"}) {
    SCOPED_TRACE(script);
    // The repeat is answered as a success too: the device learns nothing new, and only the counts
    // below show that it was ignored.
    for (int repeat = 0; repeat < 2; ++repeat) {
      Json r = act(script, b, design);
      EXPECT_EQ(r["errorstatus"], 0) << r.dump();
      EXPECT_EQ(r["errorstatusSub"], 0);
    }
  }
  Json page = list(b, 1);
  EXPECT_EQ(page["goodCnt0"], 1);
  EXPECT_EQ(page["chkGood0"], 1);
  EXPECT_EQ(page["dlcnt0"], 1);
  EXPECT_EQ(list(c, 1)["chkGood0"], 0);  // c has not liked it
  // Read from the store because the report count is not among the values checked in the listing.
  // Two requests of each kind were sent, and one of each may remain.
  auto counts = server->store().counts();
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->likes, 1);
  EXPECT_EQ(counts->reports, 1);
  EXPECT_EQ(counts->downloads, 1);

  // The uploader's own like is answered as done but not counted; its design shows as liked.
  EXPECT_EQ(list(a, 1)["chkGood0"], 1);
  EXPECT_EQ(act("app_updataGoodItemTiara.php", a, design)["errorstatus"], 0);
  // Still 1, which is the like from b. Had the uploader's own like been counted, this would be 2.
  EXPECT_EQ(list(a, 1)["goodCnt0"], 1);
  EXPECT_EQ(list(a, 1)["chkGood0"], 1);
}

TEST_P(GalleryServerTest, ReportThresholdHidesUntilRestored) {
  const int threshold = server->config().reportThreshold;
  const std::string owner = server->newDevice();
  const int64_t design = upload(owner);
  std::vector<std::string> reporters;
  // One reporter more than the threshold. With a threshold of 3, reporters 0 and 1 leave the
  // design listed, reporter 2 hides it, and reporter 3 is kept for after the restore. They must be
  // different devices, since a second report from the same one does not count.
  for (int i = 0; i < threshold + 1; ++i) reporters.push_back(server->newDevice());
  // Moves past the minimum age for reporting; the reports below are meant to count.
  server->advance(server->config().reportMinAgeSeconds);

  for (int i = 0; i < threshold - 1; ++i)
    EXPECT_EQ(act("app_updataTuuhouItemTiara.php", reporters[i], design)["errorstatus"], 0);
  EXPECT_EQ(list(owner, 1)["ttlCnt"], 1);
  EXPECT_EQ(act("app_updataTuuhouItemTiara.php", reporters[threshold - 1], design)["errorstatus"], 0);
  // Hidden means absent from all four sort orders, and for the uploader as well. The total must
  // drop too, not just the entries.
  for (int mode = 1; mode <= 4; ++mode) {
    Json page = list(owner, mode);
    EXPECT_EQ(page["ttlCnt"], 0) << mode;
    EXPECT_EQ(page["getCnt"], 0) << mode;
  }
  // A hidden design is answered like one that does not exist. The uploader's like of a visible
  // design is reported as done, so this also shows that visibility is decided first.
  Json like = act("app_updataGoodItemTiara.php", owner, design);
  EXPECT_EQ(like["errorstatusSub"], code(DetailCode::kUnknownDesign));

  std::ostringstream out;
  AdminCommands admin(server->store(), out);
  ASSERT_TRUE(admin.restore(design));
  EXPECT_EQ(list(owner, 1)["ttlCnt"], 1);
  // A restore wipes the slate: one more report does not hide it again.
  EXPECT_EQ(act("app_updataTuuhouItemTiara.php", reporters[threshold], design)["errorstatus"], 0);
  EXPECT_EQ(list(owner, 1)["ttlCnt"], 1);
}

TEST_P(GalleryServerTest, SecondUploadWithinTheIntervalIsRefused) {
  const std::string a = server->newDevice();
  const int64_t interval = server->config().uploadIntervalSeconds;
  upload(a);
  auto again = [&] { return server->signedPost("app_updataTiaraData.php", a, server->designFields(1)).json; };
  const std::string before = server->snapshot();
  // The steps add up: the first attempt comes 0 seconds after the upload, the second at interval -
  // 1, the last second that must still be refused.
  for (int64_t step : {int64_t{0}, interval - 1}) {
    server->advance(step);
    Json r = again();
    EXPECT_TRUE(ServerHarness::signedFor(r, a, key()));
    EXPECT_NE(r["errorstatus"], 0);
    EXPECT_EQ(r["errorstatusSub"], code(DetailCode::kUploadTooSoon));
  }
  // The refused attempts have stored nothing, neither a design nor a new start of the interval.
  EXPECT_EQ(server->snapshot(), before);
  // Now exactly one interval after the first upload. If a refusal had restarted the wait, the next
  // upload would be refused.
  server->advance(1);
  EXPECT_EQ(again()["errorstatus"], 0);
  // The last upload now lies in the future, so the elapsed time is negative. That must count as
  // too soon.
  server->advance(-2 * interval);  // the server clock set back
  EXPECT_EQ(again()["errorstatusSub"], code(DetailCode::kUploadTooSoon));
  EXPECT_EQ(list(a, 1)["ttlCnt"], 2);
}

TEST_P(GalleryServerTest, SortOrdersKeepTheirPromise) {
  const std::string viewer = server->newDevice();
  // The designs belong to a device other than the viewer, because a like by the uploader is not
  // counted and the last step needs one that is.
  const int64_t account = accountOf(server->newDevice()), now = server->now(), day = 86400;
  Design d;
  d.baseId = server->catalogue().bases.front().id;
  // Writes straight to the store, which allows chosen ages and counts and is not held up by the
  // upload interval.
  auto insert = [&](int64_t age, int64_t likes, int64_t downloads) {
    auto id = server->store().insertDesign(account, d, now - age, likes, downloads);
    EXPECT_TRUE(id) << id.error();
    return id ? id.value() : 0;
  };
  // In the order of posting: A three days old with many likes ... C an hour old with few.
  const int64_t A = insert(3 * day, 50, 1), B = insert(2 * day, 10, 30), D = insert(day, 10, 30),
                C = insert(3600, 3, 5);
  // B and D have equal likes and equal downloads, so the next two orders also test the tie rule: D
  // is a day younger and comes first.
  EXPECT_EQ(infoNos(list(viewer, 1)), (std::vector<int64_t>{C, D, B, A}));  // newest
  EXPECT_EQ(infoNos(list(viewer, 2)), (std::vector<int64_t>{A, D, B, C}));  // most liked, newer first on ties
  EXPECT_EQ(infoNos(list(viewer, 3)), (std::vector<int64_t>{D, B, C, A}));  // most downloaded
  // Trending: fresh C beats A's fifty old likes, but A's likes beat B, which is only a day younger.
  EXPECT_EQ(infoNos(list(viewer, 4)), (std::vector<int64_t>{C, D, A, B}));

  // A like moves a design up the trending order at once.
  const int64_t older = insert(-2 * day, 0, 0), newer = insert(-2 * day, 0, 0);  // above the rest
  // A negative age gives a posting time two days ahead, which lifts both above the four others, so
  // a page of two holds just this pair. Equal in time and likes, they fall back to the later
  // insertion first.
  EXPECT_EQ(infoNos(list(viewer, 4, 1, 2)), (std::vector<int64_t>{newer, older}));
  EXPECT_EQ(act("app_updataGoodItemTiara.php", viewer, older)["errorstatus"], 0);
  // One like is enough to swap them, and it must show on the very next listing.
  EXPECT_EQ(infoNos(list(viewer, 4, 1, 2)), (std::vector<int64_t>{older, newer}));
}

TEST_P(GalleryServerTest, PagesSplitTheListing) {
  const std::string viewer = server->newDevice();
  Design d;
  d.baseId = server->catalogue().bases.front().id;
  // Kept newest first by inserting at the front. All eight share one posting time, so the expected
  // order rests on the order of insertion alone.
  std::vector<int64_t> ids;
  for (int i = 0; i < 8; ++i)
    ids.insert(ids.begin(), *server->store().insertDesign(accountOf(viewer), d, server->now(), 0, 0));
  // Eight designs at six per page give 6, 2 and 0 entries.
  Json p1 = list(viewer, 1, 1), p2 = list(viewer, 1, 2), p3 = list(viewer, 1, 3);
  // ttlCnt is the size of the whole listing and stays the same on each page; getCnt is what the
  // page holds.
  EXPECT_EQ(p1["ttlCnt"], 8);
  EXPECT_EQ(p2["ttlCnt"], 8);
  EXPECT_EQ(infoNos(p1), std::vector<int64_t>(ids.begin(), ids.begin() + 6));
  EXPECT_EQ(infoNos(p2), std::vector<int64_t>(ids.begin() + 6, ids.end()));
  // A page past the end is an empty success, not an error; list() has already checked the status.
  EXPECT_EQ(p3["getCnt"], 0);
  // Page 2 at three per page skips 3 entries and returns positions 3 to 5.
  EXPECT_EQ(infoNos(list(viewer, 1, 2, 3)), std::vector<int64_t>(ids.begin() + 3, ids.begin() + 6));
}

TEST_P(GalleryServerTest, SendtimeInEveryRealTimeZoneIsAccepted) {
  const std::string a = server->newDevice();
  // The ends of the real range of time zones, UTC-12 and UTC+14. The table of bad requests holds
  // the counterparts just outside it.
  for (int64_t offset : {-12 * 3600, 0, 14 * 3600}) {
    SCOPED_TRACE(offset);
    // The envelope is signed for the shifted time, so the check key fits and only the time is in
    // question.
    Fields f = server->envelope(a, server->now() + offset);
    f.insert(f.end(), {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}});
    EXPECT_EQ(server->post("app_getDataListTiara.php", f).json["errorstatus"], 0);
  }
}

TEST_P(GalleryServerTest, RepliesAreCompressedOnlyWhenAsked) {
  const std::string a = server->newDevice();
  // A full design makes the reply long and repetitive enough for compression to shrink it.
  upload(a, Design::kMaxJewels);
  Fields f = server->envelope(a);
  f.insert(f.end(), {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}});
  auto zipped = server->postRaw("app_getDataListTiara.php", formEncode(f), true);
  EXPECT_EQ(zipped.contentEncoding, "gzip");
  // A compressed reply cannot be parsed as JSON, so the harness hands over its raw bytes as a
  // string.
  std::string body = zipped.json.get<std::string>();
  ASSERT_GE(body.size(), 2u);
  // 1f 8b are the two bytes that open every gzip stream, so the body is compressed in fact and not
  // only by its header.
  EXPECT_EQ(static_cast<unsigned char>(body[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(body[1]), 0x8b);
  auto plain = server->postRaw("app_getDataListTiara.php", formEncode(f), false);
  EXPECT_EQ(plain.contentEncoding, "");
  EXPECT_EQ(plain.json["getCnt"], 1);
  EXPECT_LT(body.size(), plain.json.dump().size());
}

// A table of bad requests. Each is sent by a registered device against a listed design; each
// must get a signed error reply with its detail code and leave the database as it was.
struct BadRequest {
  std::string name;
  std::string script;
  // Builds the whole form from the valid one.
  std::function<Fields(ServerHarness&, Fields valid, const std::string& uuid)> edit;
  // Expected in errorstatusSub, so a request refused for the wrong reason fails the test.
  DetailCode code;
  bool signedForSender = true;  // signed for the id the request names; false: for the empty id
  // Refusals normally travel as HTTP 200 with the error inside the reply; only the oversized body
  // overrides this.
  int httpStatus = 200;
};

// Changes a field in place and never adds one: an unknown name leaves the form as it was. Since
// positions stay put, cases may go on to read f[1], the check key, and f[2], the sendtime.
Fields set(Fields f, const std::string& name, const std::string& value) {
  for (auto& [k, v] : f)
    if (k == name) v = value;
  return f;
}
Fields drop(Fields f, const std::string& name) {
  std::erase_if(f, [&](const auto& kv) { return kv.first == name; });
  return f;
}
// The signature covers the sendtime, the device id and the shared key. Signing anew after changing
// the first two lets the request get past the key check, so that it is refused for the time or the
// device instead.
Fields resign(ServerHarness& s, Fields f, const std::string& uuid, const std::string& sendtime) {
  f = set(f, "sendtime", sendtime);
  return set(f, "chkKey", Signature::of(sendtime, uuid, s.config().checkKey));
}
// The name and value are captured by copy, because the table calls the edit long after the
// arguments here are gone. Other than uuid, the fields changed this way lie outside the signature,
// so the check key stays valid.
auto setField(std::string name, std::string value) {
  return [=](ServerHarness&, Fields f, const std::string&) { return set(f, name, value); };
}

std::vector<BadRequest> badRequests() {
  const std::string list = "app_getDataListTiara.php", like = "app_updataGoodItemTiara.php",
                    report = "app_updataTuuhouItemTiara.php", dl = "app_updataDLItemTiara.php",
                    up = "app_updataTiaraData.php";
  const auto F = DetailCode::kBadField;
  // The table also fixes the order of the checks. A malformed device id is sent with a check key
  // that no longer fits, yet must be reported as an unknown device, so the id is judged first.
  // Replies are signed for the named id only once that id is well formed and the check key is
  // right.
  std::vector<BadRequest> cases = {
      {"wrong check key", up,
       [](ServerHarness& s, Fields f, const std::string& u) {
         // The right time and device signed with a different key, so nothing but the key is wrong.
         return set(f, "chkKey", Signature::of(f[2].second, u, "Xt7q9ZkR2mWx4bNc8vPe"));
       },
       DetailCode::kBadCheckKey, false},
      {"upper-case check key", like,
       [](ServerHarness&, Fields f, const std::string&) {
         // Upper-case hexadecimal digits have the same value, but the key is compared as text. The
         // cast is needed because toupper is undefined for negative char values.
         for (auto& c : f[1].second) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return f;
       },
       DetailCode::kBadCheckKey, false},
      {"check key of another second", report,
       [](ServerHarness& s, Fields f, const std::string& u) {
         // Only the signature moves by a second; the sendtime field keeps the original time.
         return set(f, "chkKey", Signature::of(std::to_string(s.now() + 1), u, s.config().checkKey));
       },
       DetailCode::kBadCheckKey, false},
      {"missing check key", list, [](ServerHarness&, Fields f, const std::string&) { return drop(f, "chkKey"); },
       DetailCode::kBadCheckKey, false},
      {"unknown device", like,
       [](ServerHarness& s, Fields f, const std::string&) {
         const std::string stranger = "fedcba9876543210fedcba9876543210";
         f = set(f, "uuid", stranger);
         // Well formed and correctly signed, but never registered. Such a sender knows the shared
         // key, so the reply is signed for the id it named.
         return resign(s, f, stranger, f[2].second);
       },
       DetailCode::kUnknownDevice},
      {"malformed device id", dl, setField("uuid", "not-a-device"), DetailCode::kUnknownDevice, false},
      {"SQL in the device id", list, setField("uuid", "' OR '1'='1' --"), DetailCode::kUnknownDevice, false},
      {"invalid UTF-8 in the device id", list, setField("uuid", std::string(30, 'a') + "\xc3\x28"),
       DetailCode::kUnknownDevice, false},
      {"sendtime before every time zone", list,
       [](ServerHarness& s, Fields f, const std::string& u) {
         // One second beyond the limit: 43200 seconds for UTC-12, plus the permitted clock skew,
         // plus 1.
         return resign(s, f, u, std::to_string(s.now() - 12 * 3600 - s.config().clockSkewSeconds - 1));
       },
       DetailCode::kStaleTime},
      {"sendtime after every time zone", up,
       [](ServerHarness& s, Fields f, const std::string& u) {
         // The same on the other side, with 50400 seconds for UTC+14.
         return resign(s, f, u, std::to_string(s.now() + 14 * 3600 + s.config().clockSkewSeconds + 1));
       },
       DetailCode::kStaleTime},
      {"sendtime not an integer", like,
       [](ServerHarness& s, Fields f, const std::string& u) { return resign(s, f, u, std::to_string(s.now()) + ".0"); },
       F},
      {"missing field", up, [](ServerHarness&, Fields f, const std::string&) { return drop(f, "basecolorType"); }, F},
      {"missing jewel field", up, [](ServerHarness&, Fields f, const std::string&) { return drop(f, "jwposY1"); }, F},
      {"missing infoNo", like, [](ServerHarness&, Fields f, const std::string&) { return drop(f, "infoNo"); }, F},
      {"repeated field", like,
       [](ServerHarness&, Fields f, const std::string&) {
         // The form now names two designs, the listed one and 1. It must be refused whichever of
         // them exists.
         f.emplace_back("infoNo", "1");
         return f;
       },
       F},
      {"non-integer page", list, setField("pageCnt", "1.0"), F},
      {"hexadecimal page", list, setField("pageCnt", "0x1"), F},
      {"page with a space", list, setField("pageCnt", " 1"), F},
      {"page with a plus sign", list, setField("pageCnt", "+1"), F},
      {"empty page", list, setField("pageCnt", ""), F},
      {"sort mode 0", list, setField("selectMode", "0"), F},
      {"sort mode 5", list, setField("selectMode", "5"), F},
      {"page 0", list, setField("pageCnt", "0"), F},
      {"seven per page", list, setField("PAGEITEMCNT", "7"), F},
      {"colour type 4", up, setField("basecolorType", "4"), F},
      {"colour above 100000", up, setField("baseColor2_g", "100001"), F},
      {"negative colour", up, setField("jwitemColor2_b1", "-1"), F},
      {"zero scale", up, setField("jwscale0", "0"), F},
      {"negative jewel count", up, setField("jitemCnt", "-1"), F},
      {"infoNo 0", like, setField("infoNo", "0"), F},
      {"infoNo beyond 64 bits", like, setField("infoNo", "9223372036854775808"), F},
      {"SQL in infoNo", report, setField("infoNo", "1 OR 1=1"), F},
      {"SQL statement in a field", up, setField("baseColor1_r", "1; DELETE FROM designs; --"), F},
      {"invalid UTF-8 in infoNo", dl, setField("infoNo", "\xff\xfe"), F},
      {"invalid UTF-8 in a colour", up, setField("baseColor1_r", "1\xc3\x28"), F},
      {"more than 100 jewels", up,
       [](ServerHarness& s, Fields, const std::string& u) {
         // Builds the form from scratch, because set() can only alter fields that are there and
         // this design has more of them.
         Fields f = s.envelope(u);
         Fields d = s.designFields(Design::kMaxJewels + 1);
         f.insert(f.end(), d.begin(), d.end());
         return f;
       },
       F},
      {"base id that is a jewel", up,
       [](ServerHarness& s, Fields f, const std::string&) {
         // The id is in the catalogue, but as the other kind of part. A check for mere existence
         // would let it through.
         return set(f, "baseID", std::to_string(s.catalogue().jewels.front().id));
       },
       DetailCode::kUnknownPart},
      {"jewel id that is a base", up,
       [](ServerHarness& s, Fields f, const std::string&) {
         // Jewel 1 is the second of the two in the valid form, so checking only the first jewel
         // would not be enough.
         return set(f, "jwitemID1", std::to_string(s.catalogue().bases.front().id));
       },
       DetailCode::kUnknownPart},
      {"design beyond 32 bits that does not exist", like, setField("infoNo", "5000000000"), DetailCode::kUnknownDesign},
      {"oversized body", up,
       [](ServerHarness& s, Fields f, const std::string&) {
         // The padding alone is as long as the limit, so the body exceeds it whatever the other
         // fields add. The reply is signed for the empty id, as the request is refused without its
         // fields.
         f.emplace_back("padding", std::string(static_cast<size_t>(s.config().maxBodyBytes), 'x'));
         return f;
       },
       DetailCode::kBodyTooLarge, false, 413},
  };
  return cases;
}

TEST_P(GalleryServerTest, BadRequestsGetSignedErrorsAndChangeNothing) {
  // The liked or reported design belongs to another device than the sender, so a request let
  // through by mistake would change a count and show in the snapshot.
  const std::string owner = server->newDevice(), sender = server->newDevice();
  const int64_t design = upload(owner);
  const std::string before = server->snapshot();
  for (const BadRequest& c : badRequests()) {
    SCOPED_TRACE(c.name);
    Fields valid = server->envelope(sender);
    // Completes the form with the fields its script expects. Uploads get two jewels because some
    // cases edit fields of jewel index 1.
    Fields own = c.script == "app_updataTiaraData.php" ? server->designFields(2)
                 : c.script == "app_getDataListTiara.php"
                     ? Fields{{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}}
                     : Fields{{"infoNo", std::to_string(design)}};
    valid.insert(valid.end(), own.begin(), own.end());
    Fields sent = c.edit(*server, valid, sender);
    auto r = server->post(c.script, sent);
    EXPECT_EQ(r.status, c.httpStatus);
    // Stays empty unless the reply is to be signed for the sender. The id is read from the edited
    // form, since a case may have replaced it.
    std::string signer;
    for (const auto& [k, v] : sent)
      if (k == "uuid" && c.signedForSender) signer = v;
    EXPECT_TRUE(ServerHarness::signedFor(r.json, signer, key()));
    EXPECT_NE(r.json.value("errorstatus", 0), 0);
    EXPECT_EQ(r.json.value("errorstatusSub", 0), code(c.code));
    // Checked after each case, so a change is traced to the request that made it.
    EXPECT_EQ(server->snapshot(), before);
  }
  // Nothing refused counted against the sender: its upload and like still go through.
  EXPECT_EQ(upload(sender) > design, true);
  EXPECT_EQ(act("app_updataGoodItemTiara.php", sender, design)["errorstatus"], 0);
}

TEST_P(GalleryServerTest, FieldsInTheQueryStringDoNotCount) {
  const std::string a = server->newDevice();
  Fields f = server->envelope(a);
  // A complete and correctly signed listing request, only in the wrong place.
  std::string query = formEncode(f) + "&PAGEITEMCNT=6&pageCnt=1&selectMode=1";
  // With an empty body the server sees no uuid at all, which is why the answer is an unknown
  // device.
  auto r = server->postRaw("app_getDataListTiara.php?" + query, "");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json.value("errorstatusSub", 0), code(DetailCode::kUnknownDevice));
}

TEST_P(GalleryServerTest, AccessLogHoldsNoIdsOrKeys) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string logPath = testing::TempDir() + "/lumi-access-" + std::to_string(getpid()) + ".log";
  // Clears a file left by an earlier run with the same process id, whose lines would otherwise be
  // searched too.
  std::remove(logPath.c_str());
  ServerConfig config = ServerHarness::defaultConfig();
  config.accessLog = logPath;
  start(config);
  const std::string a = server->newDevice();
  const int64_t design = upload(a);
  act("app_updataGoodItemTiara.php", a, design);
  Fields bad = server->envelope(a);
  // Replaces the check key, so the log also covers a refused request.
  bad[1].second = "0123456789abcdef0123456789abcdef";
  server->post("app_updataGoodItemTiara.php", bad);
  const std::string chk = server->envelope(a)[1].second;
  // Shuts the server down before the log is read. From here on key() and the helpers cannot be
  // used, which is why the check key is copied beforehand and the shared key comes from
  // defaultConfig().
  server = nullptr;

  std::ifstream in(logPath);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string log = ss.str();
  // Without these two checks an empty or absent log would pass the search for secrets below.
  EXPECT_NE(log.find("POST /tiara/app_init.php 200"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /tiara/app_updataGoodItemTiara.php 200"), std::string::npos) << log;
  for (const std::string& secret : {a, chk, ServerHarness::defaultConfig().checkKey, std::string("?t=")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  std::remove(logPath.c_str());
}

TEST_P(GalleryServerTest, OneDesignIsAnsweredAsItsListingEntryOrAsNone) {
  const std::string a = server->newDevice(), b = server->newDevice(), c = server->newDevice();
  const int64_t design = upload(a, 5, 3);
  ASSERT_GT(design, 0);
  act("app_updataGoodItemTiara.php", b, design);
  // Three viewers with different relations to the design, since chkGood is the one value that
  // depends on who asks.
  for (const std::string* viewer : {&a, &b, &c}) {
    SCOPED_TRACE(*viewer == a ? "uploader" : *viewer == b ? "liker" : "another");
    // Only one design exists at this point, so the listing holds just the entry the lookup should
    // return, also at index 0.
    Json listed = list(*viewer, 1);
    Json one = act("app_getDataItemTiara.php", *viewer, design);
    ASSERT_EQ(one["errorstatus"], 0) << one.dump();
    // The same record under the same keys, chkGood for this device included; only the
    // signature and the design count differ.
    for (const char* k : {"sendtime", "chkKey", "ttlCnt"}) {
      listed.erase(k);
      one.erase(k);
    }
    // Compares whole objects, so an extra key on either side fails as well as a differing value.
    EXPECT_EQ(one, listed);
    EXPECT_EQ(one["chkGood0"], *viewer == c ? 0 : 1);
  }

  const int64_t hidden = upload(b, 1, 4);
  // Needed for a, which uploaded at the start of the test; b had not uploaded yet.
  server->advance(server->config().uploadIntervalSeconds);
  const int64_t removed = upload(a, 1, 5);
  ASSERT_TRUE(server->store().setHidden(hidden, true).value());
  ASSERT_TRUE(server->store().remove(removed).value());
  const std::pair<const char*, int64_t> missing[] = {{"hidden", hidden}, {"deleted", removed}, {"unknown", 987654321}};
  for (const auto& [why, infoNo] : missing) {
    SCOPED_TRACE(why);
    // Asked by b, who uploaded the hidden design: not even its owner gets to see it.
    Json r = act("app_getDataItemTiara.php", b, infoNo);
    // Not finding a design is a success with no entries, unlike a like of a hidden design, which
    // is answered with an error.
    EXPECT_EQ(r["errorstatus"], 0) << r.dump();
    EXPECT_EQ(r["getCnt"], 0);
    EXPECT_EQ(r["ttlCnt"], 0);
    EXPECT_FALSE(r.contains("infoNo0"));
  }

  // The last two cases are a form without infoNo and one that repeats it.
  const Fields bad[] = {
      {{"infoNo", "0"}}, {{"infoNo", "-3"}}, {{"infoNo", "x1"}}, {}, {{"infoNo", "1"}, {"infoNo", "2"}}};
  for (const Fields& f : bad) {
    SCOPED_TRACE(f.empty() ? "missing" : f[0].second);
    auto r = server->signedPost("app_getDataItemTiara.php", b, f);
    EXPECT_TRUE(ServerHarness::signedFor(r.json, b, key()));
    EXPECT_EQ(r.json["errorstatus"], 1) << r.json.dump();
    EXPECT_EQ(r.json["errorstatusSub"], code(DetailCode::kBadField));
  }
  // Unsigned: refused like every signed script.
  Fields forged = {{"uuid", b},
                   {"chkKey", std::string(32, '0')},
                   {"sendtime", std::to_string(server->now())},
                   {"infoNo", std::to_string(design)}};
  // The device, time and design are all valid and the key has the usual length, so the refusal
  // rests on its value alone.
  auto r = server->post("app_getDataItemTiara.php", forged);
  EXPECT_EQ(r.json["errorstatusSub"], code(DetailCode::kBadCheckKey)) << r.json.dump();
  EXPECT_FALSE(r.json.contains("infoNo0"));
}

// Every test above runs on both backends, and backendName supplies the suffix that tells the runs
// apart.
INSTANTIATE_TEST_SUITE_P(Backends, GalleryServerTest, testing::Values(Backend::kSqlite, Backend::kPostgres),
                         backendName);

}  // namespace
