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

class Twin : public Component {
 public:
  const char* typeName() const override { return "obj_twin"; }
  void awake() override {
    op("poke", [this] { ++pokes; });
  }
  int pokes = 0;
};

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
      target(root, "lid", {0, -600});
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
  }
  Status line(const std::string& text) { return runner_.runLine(text); }
  std::vector<std::string> outputLines() {
    std::vector<std::string> lines;
    std::istringstream in(out_.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    out_.str({});
    return lines;
  }

  std::ostringstream out_;
  ScriptRunner runner_{engine_ ? *engine_ : *static_cast<Engine*>(nullptr), out_};
  TestPanel* panel_ = nullptr;
  Twin* twinA_ = nullptr;
  ColorPicker* picker_ = nullptr;
  int changes_ = 0;
};

}  // namespace
