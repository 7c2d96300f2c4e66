// Guards against: a script played in real time (the browser, a window) that runs several lines
// in one frame, lets a wait end early or block the frames, misses a wait-until that comes true
// or never gives up on one that does not, blocks the page on a resize, keeps running after a
// failing line, or does not say where it failed or that it finished.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "platform/ScriptPlayer.h"
#include "platform/ScriptRunner.h"
#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;
using lumitest::Hook;

namespace {

class Counter : public Component {
 public:
  const char* typeName() const override { return "obj_counter"; }
  void awake() override {
    op("bump", [this] { ++bumps; });
  }
  int bumps = 0;
};

// Captures what the player reports on the standard streams.
class Streams {
 public:
  Streams() : out_(std::cout.rdbuf(out.rdbuf())), err_(std::cerr.rdbuf(err.rdbuf())) {}
  ~Streams() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  std::ostringstream out, err;

 private:
  std::streambuf* out_;
  std::streambuf* err_;
};

class ScriptPlayerTest : public EngineTest {
 protected:
  void SetUp() override {
    start([this](Object& root) {
      counter = &root.addChild("counter").add<Counter>();
      flag = &root.addChild("flag");
      flag->setActive(false);
    });
    runner = std::make_unique<ScriptRunner>(engine(), printed);
    player = std::make_unique<ScriptPlayer>(*runner);
  }
  // One real-time frame: the engine's step, then the player's turn.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine().step(1.0f / 60.0f);
      player->tick(1.0f / 60.0f);
    }
  }
  Counter* counter = nullptr;
  Object* flag = nullptr;
  std::ostringstream printed;
  std::unique_ptr<ScriptRunner> runner;
  std::unique_ptr<ScriptPlayer> player;
};

TEST_F(ScriptPlayerTest, OneLineAFrameAndWaitsForTheRealTimeGiven) {
  Streams streams;
  player->queue("call obj_counter.bump\ncall obj_counter.bump\nwait 0.5\ncall obj_counter.bump\n");
  frames(1);
  EXPECT_EQ(counter->bumps, 1);
  frames(1);
  EXPECT_EQ(counter->bumps, 2);
  frames(25);  // the wait began; under half a second has passed
  EXPECT_EQ(counter->bumps, 2);
  EXPECT_FALSE(player->idle());
  frames(10);
  EXPECT_EQ(counter->bumps, 3);
  frames(1);
  EXPECT_TRUE(player->idle());
  // Page frames the engine skipped as idle still let a wait's time pass.
  player->queue("wait 1\ncall obj_counter.bump\n");
  player->tick(0.6f);  // the wait begins
  player->tick(0.6f);
  EXPECT_EQ(counter->bumps, 3);
  player->tick(0.5f);  // a whole second has passed since it began
  EXPECT_EQ(counter->bumps, 4);
  EXPECT_NE(streams.out.str().find("script: done"), std::string::npos);
  EXPECT_TRUE(streams.err.str().empty()) << streams.err.str();
}

TEST_F(ScriptPlayerTest, WaitUntilEndsWhenItComesTrueAndFailsWhenItDoesNot) {
  Streams streams;
  player->queue("wait-until visible flag 5\ncall obj_counter.bump\n");
  frames(30);
  EXPECT_EQ(counter->bumps, 0);
  flag->setActive(true);
  frames(2);
  EXPECT_EQ(counter->bumps, 1);

  player->queue("wait-until hidden flag 0.25\ncall obj_counter.bump\n");
  frames(30);
  EXPECT_TRUE(player->failed());
  EXPECT_EQ(counter->bumps, 1);
  EXPECT_NE(streams.err.str().find("script: line 3: \"flag\" did not become hidden"), std::string::npos)
      << streams.err.str();
}

TEST_F(ScriptPlayerTest, AFailingLineStopsThePlayAndIsNamed) {
  Streams streams;
  player->queue("call obj_counter.bump\ntap nowhere\ncall obj_counter.bump\n");
  frames(5);
  EXPECT_TRUE(player->idle());
  EXPECT_TRUE(player->failed());
  EXPECT_EQ(counter->bumps, 1);
  EXPECT_NE(streams.err.str().find("script: line 2: no object named \"nowhere\""), std::string::npos)
      << streams.err.str();
  EXPECT_EQ(streams.out.str().find("script: done"), std::string::npos);
}

TEST_F(ScriptPlayerTest, ResizeIsRefusedRatherThanBlockingThePage) {
  Streams streams;
  player->queue("resize 400 800\ncall obj_counter.bump\n");
  frames(3);
  EXPECT_TRUE(player->failed());
  EXPECT_EQ(counter->bumps, 0);
  EXPECT_NE(streams.err.str().find("script: line 1: resize is for a desktop window"), std::string::npos);
}

}  // namespace
