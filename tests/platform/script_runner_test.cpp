// Guards against: an unknown command, object, class or operation passing silently or with a
// message that does not name it; an ambiguous name picked at random instead of asking to qualify
// it; a tap that bypasses hit testing (reaching a covered or hidden button) or misses the bound
// operation; print lines that are not exactly one JSON object; run() not naming the failing line;
// wait not advancing the virtual clock; ColorPicker.setHex not notifying or not setting the
// colour, or accepting malformed text.
#include <sstream>

#include "platform/Button.h"
#include "platform/ColorPicker.h"
#include "platform/ScriptRunner.h"
#include "platform/Shape.h"
#include "platform/Text.h"
#include "tests/platform/engine_test_support.h"

using lumitest::EngineTest;

namespace {

// Registers its operations in awake(), to be called in scripts by the type name, as in "call
// obj_testPanel.ping". The pings count shows whether a line reached the operation, and echoed
// keeps the words that came with "echo" for comparison.
class TestPanel : public Component {
 public:
  const char* typeName() const override { return "obj_testPanel"; }
  void awake() override {
    op("ping", [this] { ++pings; });
    opWithArgs("echo", [this](const OpArgs& a) { echoed = a; });
  }
  int pings = 0;
  OpArgs echoed;
};

// Sits on both twinA and twinB, so the type name alone does not say which one is meant. "call
// obj_twin.poke" has to fail, while "call twinA.poke" has one answer.
class Twin : public Component {
 public:
  const char* typeName() const override { return "obj_twin"; }
  void awake() override {
    op("poke", [this] { ++pokes; });
  }
  int pokes = 0;
};

// The Shape with raycastTarget set is what makes the object take part in hit testing; a Button is
// added by the caller only where a tap should run something.
Object& target(Object& parent, const std::string& name, Vec2 at) {
  Object& o = parent.addChild(name);
  o.position = {at.x, at.y, 0};
  o.size = {300, 150};
  o.add<Shape>().raycastTarget = true;
  return o;
}

class ScriptRunnerTest : public EngineTest {
 protected:
  void SetUp() override {
    start([this](Object& root) {
      panel_ = &root.addChild("panel").add<TestPanel>();
      target(root, "go", {0, 600}).add<Button>().bind(panel_->handleAs<Component>(), "ping");
      target(root, "covered", {0, -600}).add<Button>().bind(panel_->handleAs<Component>(), "ping");
      // Same place and size as "covered" but added after it and without a Button, so it takes the
      // tap meant for the button below.
      target(root, "lid", {0, -600});
      // The two "ok" objects are 800 apart and 300 wide, so neither covers the other and only the
      // name is ambiguous.
      target(root.addChild("left"), "ok", {-400, 0});
      target(root.addChild("right"), "ok", {400, 0});
      twinA_ = &root.addChild("twinA").add<Twin>();
      root.addChild("twinB").add<Twin>();
      root.addChild("label").add<Text>().setText("Hello 世界");
      Object& p = root.addChild("picker");
      p.position = {0, -1000, 0};
      p.size = {1000, 400};
      picker_ = &p.add<ColorPicker>();
      picker_->onChange = [this] { ++changes_; };
    });
    // Made after start(), because it works on the engine that start() sets up.
    runner_ = std::make_unique<ScriptRunner>(engine(), out_);
  }
  Status line(const std::string& text) { return runner_->runLine(text); }
  // Returns what was printed since the last call and empties the stream. A print that spread over
  // two lines would show up as an extra element.
  std::vector<std::string> outputLines() {
    std::vector<std::string> lines;
    std::istringstream in(out_.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    out_.str({});
    return lines;
  }

  // Declared before runner_, so it is destroyed after the runner that writes to it.
  std::ostringstream out_;
  std::unique_ptr<ScriptRunner> runner_;
  TestPanel* panel_ = nullptr;
  Twin* twinA_ = nullptr;
  ColorPicker* picker_ = nullptr;
  int changes_ = 0;
};

TEST_F(ScriptRunnerTest, MistakesStopWithAMessageNamingThem) {
  struct Case {
    const char* line;
    const char* says;
  };
  // Each text is only a part of the expected message, so the wording around it may change as long
  // as the mistake is still named.
  for (const Case c :
       {Case{"fly away", "unknown command \"fly\""}, Case{"tap nowhere", "no object named \"nowhere\""},
        Case{"print visible nowhere", "no object named \"nowhere\""},
        Case{"call obj_testPanel.nope", "has no operation nope"},
        Case{"call obj_missing.ping", "no controller or panel \"obj_missing\""}, Case{"call noDot", "TYPE.OPERATION"},
        Case{"tap ok", "qualify it"}, Case{"print visible ok", "qualify it"},
        Case{"call obj_twin.poke", "name the object instead"}, Case{"tap covered", "covered"},
        Case{"print weather", "print does not know \"weather\""}, Case{"print text go", "has no text"},
        Case{"wait soon", "number of seconds"}, Case{"tap", "needs 1 argument"}}) {
    SCOPED_TRACE(c.line);
    const Status st = line(c.line);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().find(c.says), std::string::npos) << st.error();
  }
  // "tap covered" would have raised this count if the tap had gone straight to the button instead
  // of stopping at the lid.
  EXPECT_EQ(panel_->pings, 0) << "a failed line has no effect";
  EXPECT_EQ(twinA_->pokes, 0);
  EXPECT_TRUE(outputLines().empty());
}

TEST_F(ScriptRunnerTest, RunNamesTheFailingLineAndStopsThere) {
  std::istringstream script("# a comment\n\ncall obj_testPanel.ping\nfly\ncall obj_testPanel.ping\n");
  const Status st = runner_->run(script);
  ASSERT_FALSE(st);
  // rfind from position 0 can match only at the start, so the message has to begin with the line
  // number.
  EXPECT_EQ(st.error().rfind("line 4: ", 0), 0u) << st.error();
  EXPECT_EQ(panel_->pings, 1);
}

TEST_F(ScriptRunnerTest, CallsReachOperationsByClassOrByObjectName) {
  ASSERT_TRUE(line("call obj_testPanel.echo a b  # trailing comment"));
  EXPECT_EQ(panel_->echoed, (OpArgs{"a", "b"}));
  ASSERT_TRUE(line("call twinA.poke"));
  EXPECT_EQ(twinA_->pokes, 1);
}

TEST_F(ScriptRunnerTest, TapGoesThroughHitTestingToTheBoundOperation) {
  ASSERT_TRUE(line("tap go"));
  EXPECT_EQ(panel_->pings, 1);
  // left/ok has no Button, so this checks only that the qualified name is found and the object can
  // be hit.
  ASSERT_TRUE(line("tap left/ok")) << "a qualified name picks one of the two";

  engine().root().child("go")->setActive(false);
  const Status hidden = line("tap go");
  ASSERT_FALSE(hidden);
  EXPECT_NE(hidden.error().find("hidden"), std::string::npos) << hidden.error();
  EXPECT_EQ(panel_->pings, 1);
}

TEST_F(ScriptRunnerTest, PrintWritesOneJsonLine) {
  ASSERT_TRUE(line("print visible left/ok"));
  // Switches off the parent and leaves "ok" itself alone, so "visible" has to take the ancestors
  // into account.
  engine().root().child("left")->setActive(false);
  ASSERT_TRUE(line("print visible left/ok"));
  ASSERT_TRUE(line("print text label"));
  const auto lines = outputLines();
  ASSERT_EQ(lines.size(), 3u);
  // Compared as parsed JSON, so key order and spacing do not matter. The name is the qualified one
  // the script used.
  EXPECT_EQ(Json::parse(lines[0]), (Json{{"name", "left/ok"}, {"visible", true}}));
  EXPECT_EQ(Json::parse(lines[1]), (Json{{"name", "left/ok"}, {"visible", false}}));
  EXPECT_EQ(Json::parse(lines[2]), (Json{{"name", "label"}, {"text", "Hello 世界"}}));
}

TEST_F(ScriptRunnerTest, WaitAdvancesTheVirtualClockBySixtiethsOfASecond) {
  const uint64_t before = engine().frameCount();
  ASSERT_TRUE(line("wait 0.5"));
  // 0.5 s at 60 frames a second is 30 frames.
  EXPECT_EQ(engine().frameCount() - before, 30u);
  EXPECT_NEAR(engine().time(), 0.5, 1e-4);
}

TEST_F(ScriptRunnerTest, ColorPickerSetHexNotifiesAndSetsTheColour) {
  // "#" starts a comment in a script, so the hex goes without it.
  ASSERT_TRUE(line("call ColorPicker.setHex FF8000C0"));
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(picker_->hex(), "#FF8000C0");
  // Channels are the hex bytes divided by 255: 80 is 128, about 0.502, and C0 is 192, about 0.753.
  const Color c = picker_->color();
  EXPECT_NEAR(c.r, 1, 1e-4);
  EXPECT_NEAR(c.g, 128 / 255.0f, 1e-4);
  EXPECT_NEAR(c.b, 0, 1e-4);
  EXPECT_NEAR(c.a, 192 / 255.0f, 1e-4);

  struct Case {
    const char* text;
    const char* hex;  // nullptr: refused, nothing changes
  };
  // Six digits get FF as alpha, lower case comes back as upper case, and the leading "#" is
  // optional. Three or seven digits, letters beyond F and empty text are refused.
  for (const Case k : {Case{"12345678", "#12345678"}, Case{"#00FF00", "#00FF00FF"}, Case{"abcdef", "#ABCDEFFF"},
                       Case{"#ABC", nullptr}, Case{"GGGGGG", nullptr}, Case{"", nullptr}, Case{"#1234567", nullptr}}) {
    SCOPED_TRACE(k.text);
    // Read anew for each case, since the picker keeps the colour of the one before: "#ABC" must
    // leave "#ABCDEFFF" in place.
    const std::string before = picker_->hex();
    const int notified = changes_;
    EXPECT_EQ(picker_->setHex(k.text), k.hex != nullptr);
    EXPECT_EQ(picker_->hex(), k.hex ? k.hex : before);
    EXPECT_EQ(changes_, notified + (k.hex ? 1 : 0));
  }
}

}  // namespace
