// Guards against: awake deferred past creation; start skipped, repeated, run while hidden or in
// tree order instead of creation order; update before start or while hidden; onEnable/onDisable
// missing or doubled when visibility in the hierarchy changes; destroy() removing objects in the
// middle of a frame or not at all; a scene switch that tears the old scene down before the frame
// ends, skips onDestroy, lets the old scene's timers fire, or loses static state.
#include <algorithm>

#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;
using lumitest::Hook;

namespace {

using Log = std::vector<std::string>;

// Writes every life-cycle call as "tag:event".
class Probe : public Component {
 public:
  Probe(std::string tag, Log& log) : tag_(std::move(tag)), log_(log) {}
  void awake() override { note("awake"); }
  void start() override { note("start"); }
  void update(float) override { note("update"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const char* event) { log_.push_back(tag_ + ":" + event); }
  std::string tag_;
  Log& log_;
};

Log take(Log& log) { return std::exchange(log, {}); }

class LifecycleTest : public EngineTest {
 protected:
  Log log;  // outlives the engine, whose shutdown still writes onDestroy here
};

TEST_F(LifecycleTest, AwakeAtCreationThenStartOnceInCreationOrderBeforeTheFirstUpdate) {
  start([&](Object& root) {
    Object& a = root.addChild("a");
    a.add<Probe>("a", log);
    EXPECT_EQ(log, (Log{"a:awake", "a:enable"})) << "awake runs inside add(), not later";
    a.addChild("b").add<Probe>("b", log);
    // Created last but placed first in the tree: start order follows creation.
    root.addChildAt("c", 0).add<Probe>("c", log);
  });
  EXPECT_EQ(take(log), (Log{"a:awake", "a:enable", "b:awake", "b:enable", "c:awake", "c:enable"}));

  engine().step();
  EXPECT_EQ(take(log), (Log{"a:start", "b:start", "c:start", "a:update", "b:update", "c:update"}));
  engine().step();
  EXPECT_EQ(take(log), (Log{"a:update", "b:update", "c:update"}));
}

TEST_F(LifecycleTest, HiddenComponentNeitherStartsNorUpdatesUntilShown) {
  for (const bool hideAncestor : {false, true}) {
    SCOPED_TRACE(hideAncestor ? "ancestor hidden" : "own object hidden");
    Object* group = nullptr;
    Object* leaf = nullptr;
    start([&](Object& root) {
      group = &root.addChild("group");
      leaf = &group->addChild("leaf");
      leaf->add<Probe>("p", log);
    });
    Object& hidden = hideAncestor ? *group : *leaf;
    take(log);

    hidden.setActive(false);
    EXPECT_EQ(take(log), (Log{"p:disable"}));
    steps(3);
    EXPECT_EQ(take(log), Log{}) << "no start and no update while hidden";

    hidden.setActive(true);
    EXPECT_EQ(take(log), (Log{"p:enable"}));
    engine().step();
    EXPECT_EQ(take(log), (Log{"p:start", "p:update"}));

    hidden.setActive(false);
    engine().step();
    hidden.setActive(true);
    engine().step();
    EXPECT_EQ(take(log), (Log{"p:disable", "p:enable", "p:update"})) << "start runs once only";
  }
}

TEST_F(LifecycleTest, VisibilityNotifiesOnlyWhenTheHierarchyStateChanges) {
  Object* group = nullptr;
  Object* leaf = nullptr;
  start([&](Object& root) {
    group = &root.addChild("group");
    leaf = &group->addChild("leaf");
    leaf->add<Probe>("p", log);
  });
  take(log);
  group->setActive(false);
  leaf->setActive(false);  // already hidden through its parent
  group->setActive(true);  // the leaf itself is still off
  EXPECT_EQ(take(log), (Log{"p:disable"}));
  EXPECT_FALSE(leaf->activeInHierarchy());
  leaf->setActive(true);
  EXPECT_EQ(take(log), (Log{"p:enable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Handle<Object> doomed, child;
  bool seenDuringFrame = false;
  start([&](Object& root) {
    Object& d = root.addChild("doomed");
    d.add<Probe>("doomed", log);
    Object& c = d.addChild("child");
    c.add<Probe>("child", log);
    doomed = d.handle();
    child = c.handle();
    // Destroys in the middle of a frame; a later component of the same frame still sees it.
    auto& killer = root.addChild("killer").add<Hook>();
    killer.onUpdate = [&] {
      if (engine().frameCount() == 2) doomed->destroy();
    };
    root.addChild("witness").add<Hook>().onUpdate = [&] {
      if (engine().frameCount() == 2) seenDuringFrame = bool(doomed) && bool(child);
    };
  });
  engine().step();
  take(log);
  engine().step();
  EXPECT_TRUE(seenDuringFrame);
  EXPECT_FALSE(doomed);
  EXPECT_FALSE(child);
  Log events = take(log);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(Log(events.begin(), events.begin() + 4),
            (Log{"doomed:update", "child:update", "doomed:disable", "child:disable"}));
  std::sort(events.begin() + 4, events.end());  // which of the two goes first is not promised
  EXPECT_EQ(Log(events.begin() + 4, events.end()), (Log{"child:destroy", "doomed:destroy"}));
  EXPECT_EQ(engine().root().child("doomed"), nullptr);
}

int g_carriedAcrossScenes = 0;  // static state must outlive a scene switch

TEST_F(LifecycleTest, LoadSceneReplacesTheOldSceneAtTheEndOfTheFrame) {
  Handle<Object> old;
  bool oldAliveLaterInTheFrame = false;
  bool oldTimerFired = false;
  int carriedSeenByNewScene = -1;
  start([&](Object& root) {
    Object& o = root.addChild("old");
    auto& probe = o.add<Probe>("old", log);
    probe.after(0.5f, [&] { oldTimerFired = true; });
    old = o.handle();
    o.add<Hook>().onUpdate = [&] {
      if (engine().frameCount() != 2) return;
      g_carriedAcrossScenes = 42;
      engine().loadScene("next");
    };
    root.addChild("witness").add<Hook>().onUpdate = [&] {
      if (engine().frameCount() == 2) oldAliveLaterInTheFrame = old && old->activeInHierarchy();
    };
  });
  engine().registerScene("next", [&](Object& root) {
    carriedSeenByNewScene = g_carriedAcrossScenes;
    root.addChild("fresh").add<Probe>("fresh", log);
  });

  engine().step();
  take(log);
  engine().step();
  EXPECT_TRUE(oldAliveLaterInTheFrame) << "the old scene lives until the end of the frame";
  EXPECT_FALSE(old) << "handles to the old scene are empty after the step";
  EXPECT_EQ(engine().sceneName(), "next");
  EXPECT_EQ(take(log), (Log{"old:update", "old:disable", "old:destroy", "fresh:awake", "fresh:enable"}));
  EXPECT_EQ(carriedSeenByNewScene, 42);

  steps(60);
  EXPECT_FALSE(oldTimerFired);
  EXPECT_EQ(engine().pendingTimers(), 0u);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "fresh:start");
}

}  // namespace
