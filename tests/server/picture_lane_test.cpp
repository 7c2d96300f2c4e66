// Guards the pictures' own lane against: cold drawings queued for the handler threads, so that
// a storm of them leaves likes, registrations and /readyz waiting; a picture over the lane's
// limit waiting without end, answered without Retry-After, or answered anything but 503; a
// picture that waited its turn too long still holding its connection; a kept picture sent to
// the lane (it is answered at once even while the lane is full); the lane's answers lost on
// their way back to a connection (a keep-alive connection that asked for a deferred picture
// answers its next request too).
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "server/pages/DesignPictures.h"
#include "tests/server/ServerHarness.h"

namespace {

Design designNumber(const PartsCatalogue& cat, int k) {
  Design d;
  d.baseId = cat.bases[size_t(k) % cat.bases.size()].id;
  d.baseColorType = cat.bases[size_t(k) % cat.bases.size()].colorType;
  d.values = {90000, 70000, 20000, 100000, 100000, 100000, 50000, 0, 50000};
  DesignJewel j;
  j.values = {
      cat.jewels[size_t(k) % cat.jewels.size()].id, 1, 120000, 3000000 * k, 0, 0, 100000, 20000, 30000, 0, 0, 0};
  d.jewels = {j};
  return d;
}

class PictureLaneTest : public testing::Test {
 protected:
  void start(DesignPictures::Options options) {
    server = std::make_unique<ServerHarness>(Backend::kSqlite, ServerHarness::defaultConfig(), nullptr, options);
    ASSERT_TRUE(server->ok()) << server->error();
    account = server->store().registerDevice("00000000000000000000000000000001", 1)->accountId;
    for (int k = 0; k < 24; ++k)
      ids.push_back(server->store().insertDesign(account, designNumber(server->catalogue(), k), 10 + k, 0, 0).value());
  }
  // Holds every thread of the lane with work of its own until opened.
  void holdLane() {
    BoundedPool& lane = server->pictures().lane();
    std::vector<std::future<void>> entered;
    for (int t = 0; t < lane.threads(); ++t) {
      auto in = std::make_shared<std::promise<void>>();
      entered.push_back(in->get_future());
      ASSERT_TRUE(lane.submit([in, gate = opened] { in->set_value(), gate.wait(); }, [] {}));
    }
    for (auto& e : entered) e.wait();
  }
  std::string png(int64_t id) { return "/d/" + std::to_string(id) + ".png"; }

  std::unique_ptr<ServerHarness> server;
  int64_t account = 0;
  std::vector<int64_t> ids;
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
};

TEST_F(PictureLaneTest, AStormOfColdPicturesLeavesEveryoneElseAnswered) {
  start({.renders = 1, .queue = 2, .renderWait = std::chrono::hours(1)});
  // A picture kept before the storm, and a device to like with.
  ASSERT_EQ(server->get(png(ids[0]))->status, 200);
  const std::string uuid = server->newDevice();
  holdLane();

  // The storm: cold pictures from many connections at once. Two find a place in the queue;
  // every other is refused at once, while the lane is still held.
  constexpr int kStorm = 16;
  std::vector<std::future<httplib::Result>> storm;
  for (int k = 1; k <= kStorm; ++k)
    storm.push_back(std::async(std::launch::async, [this, k] { return server->get(png(ids[size_t(k)])); }));
  // The refusals come while the lane is held: wait for them, then the two left are queued.
  int refused = 0;
  std::vector<bool> answered(storm.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (refused < kStorm - 2 && std::chrono::steady_clock::now() < deadline)
    for (size_t k = 0; k < storm.size(); ++k) {
      if (answered[k] || storm[k].wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) continue;
      answered[k] = true;
      auto r = storm[k].get();
      ASSERT_TRUE(r) << "picture " << k;
      EXPECT_EQ(r->status, 503) << "picture " << k;
      EXPECT_EQ(r->get_header_value("Retry-After"), "1") << "picture " << k;
      ++refused;
    }
  EXPECT_EQ(refused, kStorm - 2);
  EXPECT_EQ(server->pictures().lane().queued(), 2u);

  // Meanwhile, with the lane full: a like, a registration, readiness and a kept picture.
  auto like = server->signedPost("app_updataGoodItemTiara.php", uuid, {{"infoNo", std::to_string(ids[0])}});
  EXPECT_EQ(like.status, 200);
  EXPECT_EQ(like.json.value("errorstatus", -1), 0) << like.json.dump();
  EXPECT_FALSE(server->newDevice().empty());
  EXPECT_EQ(server->get("/readyz")->status, 200);
  EXPECT_EQ(server->get(png(ids[0]))->status, 200) << "a kept picture does not queue";
  EXPECT_EQ(server->get("/d/" + std::to_string(ids[0]))->status, 200) << "nor does the design's page";

  // The lane free again, the two queued pictures are drawn.
  open.set_value();
  for (size_t k = 0; k < storm.size(); ++k) {
    if (answered[k]) continue;
    auto r = storm[k].get();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
  }
}

TEST_F(PictureLaneTest, APictureThatWaitsTooLongForItsTurnIsAnswered503) {
  start({.renders = 1, .queue = 8, .renderWait = std::chrono::milliseconds(100)});
  holdLane();
  // One connection for both requests: the deferred answer comes back on it, and it goes on.
  httplib::Client cli("127.0.0.1", server->port());
  auto late = cli.Get(png(ids[1]));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 503);
  EXPECT_EQ(late->get_header_value("Retry-After"), "1");
  open.set_value();
  auto drawn = cli.Get(png(ids[1]) + "?w=320");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->status, 200);
  EXPECT_EQ(drawn->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(cli.Get("/readyz")->status, 200) << "the connection still serves";
}

}  // namespace
