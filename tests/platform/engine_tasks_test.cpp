// Guards against: a delayed call that runs after its owner is destroyed (directly, through an
// ancestor, or in the very frame it falls due), runs twice, or runs at the wrong virtual time;
// a task whose owner was hidden (even if shown again before the next frame) or destroyed that
// still runs its completion, or leaks its locals; an HTTP request dropped when its task ends
// instead of being carried to the server; a task of a living owner that never completes; the
// frame and time waits resuming early or late.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Task.h"
#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;
using lumitest::Hook;

namespace {

class TimerTest : public EngineTest {};

TEST_F(TimerTest, RunsOnceAtItsVirtualTime) {
  struct Case {
    float delay, dt;
    int framesBefore;  // frames stepped before the call is scheduled
    uint64_t expectFrame;
  };
  for (const Case c :
       {Case{0.5f, 0.125f, 0, 4}, Case{0, 0.125f, 0, 1}, Case{1.0f, 0.25f, 0, 4}, Case{0.5f, 0.125f, 3, 7}}) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " dt " << c.dt << " after " << c.framesBefore);
    Hook* owner = nullptr;
    start([&](Object& root) { owner = &root.addChild("owner").add<Hook>(); });
    std::vector<uint64_t> firedAt;
    steps(c.framesBefore, c.dt);
    owner->after(c.delay, [&] { firedAt.push_back(engine().frameCount()); });
    steps(12, c.dt);
    EXPECT_EQ(firedAt, std::vector<uint64_t>{c.expectFrame});
    EXPECT_EQ(engine().pendingTimers(), 0u);
  }
}

TEST_F(TimerTest, NeverRunsOnceItsOwnerIsDestroyed) {
  enum class Kill { OwnerEarly, AncestorEarly, OwnerInTheFrameItFallsDue };
  for (const Kill kill : {Kill::OwnerEarly, Kill::AncestorEarly, Kill::OwnerInTheFrameItFallsDue}) {
    SCOPED_TRACE(int(kill));
    Object* group = nullptr;
    Object* ownerObject = nullptr;
    bool doomedRan = false, survivorRan = false;
    start([&](Object& root) {
      group = &root.addChild("group");
      ownerObject = &group->addChild("owner");
      auto& owner = ownerObject->add<Hook>();
      owner.after(0.5f, [&] { doomedRan = true; });
      // Updates run before due calls, so this destroys the owner in the frame its call is due.
      if (kill == Kill::OwnerInTheFrameItFallsDue)
        root.addChild("killer").add<Hook>().onUpdate = [&] {
          if (engine().frameCount() == 4) ownerObject->destroy();
        };
      root.addChild("survivor").add<Hook>().after(0.5f, [&] { survivorRan = true; });
    });
    engine().step(0.125f);
    if (kill == Kill::OwnerEarly) ownerObject->destroy();
    if (kill == Kill::AncestorEarly) group->destroy();
    steps(12, 0.125f);
    EXPECT_FALSE(doomedRan);
    EXPECT_TRUE(survivorRan);
  }
}

// Answers every POST at once and counts what it saw.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      ++seen_;
      res.set_content("answer to " + req.body, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/echo"; }
  int seen() const { return seen_; }
  bool listening() const { return port_ > 0; }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::atomic<int> seen_{0};
  std::thread thread_;
};

struct Outcome {
  bool sent = false, completed = false;
  int localsDestroyed = 0;
  long status = 0;
  std::string body;
};

struct Local {
  std::shared_ptr<Outcome> out;
  ~Local() { ++out->localsDestroyed; }
};

Task postThenRecord(std::string url, std::shared_ptr<Outcome> out) {
  Local local{out};
  auto req = Engine::current().http().post(url, {{"who", "task"}});
  out->sent = true;
  co_await waitFor(req);
  out->completed = true;  // the completion
  out->status = req->status;
  out->body = req->body;
}

enum class Fate { StaysActive, OwnerHidden, AncestorHidden, HiddenThenShownAgain, OwnerDestroyed, AncestorDestroyed };

const char* fateName(Fate f) {
  switch (f) {
    case Fate::StaysActive:
      return "StaysActive";
    case Fate::OwnerHidden:
      return "OwnerHidden";
    case Fate::AncestorHidden:
      return "AncestorHidden";
    case Fate::HiddenThenShownAgain:
      return "HiddenThenShownAgain";
    case Fate::OwnerDestroyed:
      return "OwnerDestroyed";
    case Fate::AncestorDestroyed:
      return "AncestorDestroyed";
  }
  return "?";
}

class TaskTest : public EngineTest, public testing::WithParamInterface<Fate> {
 protected:
  LoopbackServer server_;
};

TEST_P(TaskTest, EndsWithoutItsCompletionUnlessTheOwnerStaysActive) {
  ASSERT_TRUE(server_.listening());
  const Fate fate = GetParam();
  Object* group = nullptr;
  Object* ownerObject = nullptr;
  start([&](Object& root) {
    group = &root.addChild("panel");
    ownerObject = &group->addChild("owner");
    ownerObject->add<Hook>();
  });
  auto out = std::make_shared<Outcome>();
  ownerObject->get<Hook>()->run(postThenRecord(server_.url(), out));
  ASSERT_TRUE(out->sent) << "a task runs at once up to its first co_await";
  ASSERT_EQ(engine().pendingTasks(), 1u);

  switch (fate) {
    case Fate::StaysActive:
      break;
    case Fate::OwnerHidden:
      ownerObject->setActive(false);
      break;
    case Fate::AncestorHidden:
      group->setActive(false);
      break;
    case Fate::HiddenThenShownAgain:
      group->setActive(false);
      group->setActive(true);
      break;
    case Fate::OwnerDestroyed:
      ownerObject->destroy();
      break;
    case Fate::AncestorDestroyed:
      group->destroy();
      break;
  }

  // Step until the server has answered and the transfer is over (bounded, so a lost request
  // fails instead of hanging). The engine has then had a frame to resume the task.
  const bool expectCompletion = fate == Fate::StaysActive;
  for (int i = 0; i < 5000; ++i) {
    engine().step();
    if (server_.seen() > 0 && !engine().http().busy() && (!expectCompletion || out->completed)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server_.seen(), 1) << "the request reaches the server whatever happened to its task";
  EXPECT_FALSE(engine().http().busy());
  EXPECT_EQ(engine().pendingTasks(), 0u);
  EXPECT_EQ(out->localsDestroyed, 1);
  EXPECT_EQ(out->completed, expectCompletion);
  if (expectCompletion) {
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(out->body, "answer to who=task");
  }
}

INSTANTIATE_TEST_SUITE_P(Fates, TaskTest,
                         testing::Values(Fate::StaysActive, Fate::OwnerHidden, Fate::AncestorHidden,
                                         Fate::HiddenThenShownAgain, Fate::OwnerDestroyed, Fate::AncestorDestroyed),
                         [](const testing::TestParamInfo<Fate>& info) { return fateName(info.param); });

Task timeline(std::shared_ptr<std::vector<uint64_t>> frames) {
  Engine& e = Engine::current();
  frames->push_back(e.frameCount());
  co_await nextFrame();
  frames->push_back(e.frameCount());
  co_await seconds(0.5f);
  frames->push_back(e.frameCount());
}

class TaskWaitTest : public EngineTest {};

TEST_F(TaskWaitTest, ResumesOnTheNextFrameAndAtTheVirtualTime) {
  Hook* owner = nullptr;
  start([&](Object& root) { owner = &root.addChild("owner").add<Hook>(); });
  auto frames = std::make_shared<std::vector<uint64_t>>();
  owner->run(timeline(frames));
  steps(10, 0.125f);
  // Frame 1 is at 0.125 s; half a second later is frame 5.
  EXPECT_EQ(*frames, (std::vector<uint64_t>{0, 1, 5}));
  EXPECT_EQ(engine().pendingTasks(), 0u);
}

TEST_F(TaskWaitTest, TaskOfAHiddenOwnerNeverStarts) {
  Object* ownerObject = nullptr;
  start([&](Object& root) {
    ownerObject = &root.addChild("owner");
    ownerObject->add<Hook>();
    ownerObject->setActive(false);
  });
  auto frames = std::make_shared<std::vector<uint64_t>>();
  ownerObject->get<Hook>()->run(timeline(frames));
  steps(3);
  EXPECT_TRUE(frames->empty());
  EXPECT_EQ(engine().pendingTasks(), 0u);
}

}  // namespace
