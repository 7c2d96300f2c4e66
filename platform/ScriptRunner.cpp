/*
 * Turns lines of text into actions on a running engine: runLine() splits a line into words, looks
 * the first up in commands_ and hands it the rest, and `print` does the same once more with
 * printers_. Commands that name an object resolve it through findObject(), then feed pointer,
 * finger, wheel or key input to the engine as a user's device would. Failures travel back as
 * Status or Result texts, and run() adds the line number and stops. Waiting differs by mode: a
 * headless engine is stepped in frames of 1/60 s, a windowed one runs in real time.
 */
#include "platform/ScriptRunner.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "platform/WebSocket.h"

namespace {
// Any run of white space separates words and there is no quoting, so a single argument cannot
// contain a space.
std::vector<std::string> split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}
// Empty parts are kept and the text after the last slash is added too, so the result has at least
// one element and callers may use back(): "A/B" gives A and B, "A" gives just A.
std::vector<std::string> splitPath(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find('/', start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}
// Parents come before their children, and an object being destroyed hides its whole subtree. `fn`
// must not add or remove children, since the lists are being iterated.
void collect(Object& o, const std::function<void(Object&)>& fn) {
  if (o.destroying()) return;
  fn(o);
  for (auto& c : o.children()) collect(*c, fn);
}
// True when the ancestors of `o` contain `parts` (all but the last) in order, nearest last.
bool ancestorsMatch(const Object& o, const std::vector<std::string>& parts) {
  // Starts at the part before the object's own name. Ancestors that do not match are skipped, so
  // "P/Ok" finds Ok in P/Box/Ok as well: i starts at 0, passes Box, and drops to -1 at P. A name
  // without a slash starts at -1 and matches at once.
  int i = int(parts.size()) - 2;
  for (const Object* p = o.parent(); p && i >= 0; p = p->parent())
    if (p->name == parts[size_t(i)]) --i;
  return i < 0;
}
}  // namespace

ScriptRunner::ScriptRunner(Engine& engine, std::ostream& out) : engine_(engine), out_(out) { addBuiltins(); }

// Registered with a minimum of 0 arguments, so `p` has to check the count itself before it indexes
// them.
void ScriptRunner::addPrinter(const std::string& what, Printer p) {
  assert(!printers_.count(what) && "a printer of that name exists already: give the new one another name");
  printers_[what] = {0, std::move(p)};
}
// As with printers, the minimum is 0 and the command checks its own arguments. Built-in names are
// already taken by now, because the constructor adds them first.
void ScriptRunner::addCommand(const std::string& name, Command c) {
  assert(!commands_.count(name) && "a command of that name exists already: give the new one another name");
  commands_[name] = {0, std::move(c)};
}

// A leading slash means an exact path from the root. Otherwise the whole tree is searched, hidden
// objects included, and exactly one match is required: an ambiguous name is an error rather than a
// silent choice of the first. The message lists at most four of the paths found.
Result<Object*> ScriptRunner::findObject(const std::string& name) const {
  if (!name.empty() && name[0] == '/') {
    if (Object* o = engine_.root().findPath(name.substr(1))) return o;
    return Error{"no object at \"" + name + "\" in scene " + engine_.sceneName()};
  }
  const auto parts = splitPath(name);
  std::vector<Object*> found;
  collect(engine_.root(), [&](Object& o) {
    if (o.name == parts.back() && ancestorsMatch(o, parts)) found.push_back(&o);
  });
  if (found.empty()) return Error{"no object named \"" + name + "\" in scene " + engine_.sceneName()};
  if (found.size() > 1) {
    std::string where;
    for (size_t i = 0; i < found.size() && i < 4; ++i) where += " " + found[i]->path();
    return Error{std::to_string(found.size()) + " objects are named \"" + name +
                 "\"; qualify it with its panel, as in PANEL/" + parts.back() + " (found:" + where + ")"};
  }
  return found.front();
}

// `target` is tried as a component class first and as an object name second. A class with exactly
// one instance in the scene settles it; with none or several, the object of that name is searched
// for a component that has `op`. If no such object exists either, the error depends on whether the
// class was ambiguous or unknown.
Result<Component*> ScriptRunner::findComponentWithOp(const std::string& target, const std::string& op) const {
  std::vector<Component*> byType;
  collect(engine_.root(), [&](Object& o) {
    for (auto& c : o.components())
      if (target == c->typeName()) byType.push_back(c.get());
  });
  Component* chosen = nullptr;
  if (byType.size() == 1) chosen = byType.front();
  else {
    auto obj = findObject(target);
    if (!obj) {
      if (byType.size() > 1)
        return Error{std::to_string(byType.size()) + " components are of class " + target +
                     "; name the object instead"};
      return Error{"no controller or panel \"" + target + "\" in scene " + engine_.sceneName()};
    }
    // The loop does not stop at a match, so when several components of the object offer the
    // operation, the last one is chosen.
    for (auto& c : obj.value()->components())
      if (c->findOp(op)) chosen = c.get();
    if (!chosen) return Error{"\"" + target + "\" has no operation " + op};
  }
  // Only the lookup by class can fail here; the object route has already picked a component by its
  // operation.
  if (!chosen->findOp(op)) {
    std::string known;
    for (auto& n : chosen->opNames()) known += " " + n;
    return Error{std::string(chosen->typeName()) + " has no operation " + op + " (it has:" + known + ")"};
  }
  return chosen;
}

// Unlike press(), this demands that a user could really hit the object: it scrolls enclosing
// lists, from the innermost outwards, then hit-tests the centre before it hands over to press().
Status ScriptRunner::tap(const std::string& name) {
  auto found = findObject(name);
  if (!found) return Error{found.error()};
  Object* o = found.value();
  if (!o->activeInHierarchy()) return Error{"\"" + name + "\" is hidden and cannot be tapped"};
  // Bring it into view first, as a user would scroll to it.
  for (Object* p = o->parent(); p; p = p->parent())
    if (auto* list = p->get<ScrollList>()) {
      Vec2 local;
      if (list->object().worldToLocal(o->worldCentre(), local)) {
        const float half = (list->vertical ? list->object().size.y : list->object().size.x) / 2;
        const float along = list->vertical ? -local.y : local.x;  // distance from the viewport centre
        // Scrolls only when the centre lies in the outer fifth of the half viewport or beyond. In
        // a vertical list 1000 units high, half is 500 and the limit 400: an object 450 below the
        // middle adds 450 to the offset, one 300 below leaves the list alone.
        if (std::fabs(along) > half * 0.8f) list->setOffset(list->offset() + along);
      }
    }
  // The centre is read afresh because scrolling may have moved the object. A hit on a descendant,
  // such as a label inside a button, counts as well.
  Object* hit = engine_.hitTest(o->worldCentre());
  if (!(hit && hit->isWithin(o)))
    return Error{"\"" + name + "\" is covered at its centre by " +
                 (hit ? "\"" + hit->path() + "\"" : "nothing that takes taps")};
  return press(name);
}

// Sends the pointer to the object's centre without scrolling or a hit test, so whatever lies on
// top there may receive it. Down and up follow each other with no frame between.
Status ScriptRunner::press(const std::string& name) {
  auto found = findObject(name);
  if (!found) return Error{found.error()};
  Object* o = found.value();
  if (!o->activeInHierarchy()) return Error{"\"" + name + "\" is hidden and cannot be pressed"};
  const Vec2 px = engine_.renderer().uiToPixels(o->worldCentre());
  engine_.pointerDown(px);
  engine_.pointerUp(px);
  return Status::success();
}

// `dx` and `dy` are in UI units, y up, and are converted to pixels point by point. The object must
// already be in view and uncovered, since nothing is scrolled here.
Status ScriptRunner::drag(const std::string& name, float dx, float dy) {
  auto found = findObject(name);
  if (!found) return Error{found.error()};
  Object* o = found.value();
  if (!o->activeInHierarchy()) return Error{"\"" + name + "\" is hidden and cannot be dragged"};
  const Vec2 start = o->worldCentre();
  Object* hit = engine_.hitTest(start);
  if (!(hit && hit->isWithin(o))) return Error{"\"" + name + "\" is covered at its centre"};
  Renderer& r = engine_.renderer();
  engine_.pointerDown(r.uiToPixels(start));
  constexpr int kSteps = 12;
  // A frame is stepped after each move so that code running per frame sees a gradual motion, not
  // one jump: a `dx` of 120 arrives as twelve moves of 10 units. The release repeats the final
  // position.
  for (int i = 1; i <= kSteps; ++i) {
    engine_.pointerMove(r.uiToPixels({start.x + dx * i / kSteps, start.y + dy * i / kSteps}));
    engine_.step();
  }
  engine_.pointerUp(r.uiToPixels({start.x + dx, start.y + dy}));
  return Status::success();
}

// Serves both pinch and twist: the fingers sit on opposite sides of the object's centre, and their
// radius and angle change linearly over ten frames. Pinch passes 0 degrees, twist a factor of 1,
// so each leaves the other's quantity still.
Status ScriptRunner::twoFingers(const std::string& name, float factor, float degrees) {
  auto found = findObject(name);
  if (!found) return Error{found.error()};
  Object* o = found.value();
  if (!o->activeInHierarchy()) return Error{"\"" + name + "\" is hidden"};
  const Vec2 c = engine_.renderer().uiToPixels(o->worldCentre());
  constexpr float kRadius = 100;  // pixels from the centre to each finger at the start
  constexpr int kSteps = 10;
  // Position of a finger at progress t from 0 to 1. With factor 2 the radius grows from 100 to 200
  // pixels; with 90 degrees, finger 0 goes from right of the centre to straight above it, and
  // finger 1 mirrors it half a turn away.
  auto at = [&](int finger, float t) {
    const float r = kRadius * (1 + (factor - 1) * t);
    // Counter-clockwise on the screen is clockwise in pixels, which run downwards.
    const float a = -degrees * t * 3.14159265f / 180.0f + (finger ? 3.14159265f : 0.0f);
    return Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)};
  };
  engine_.fingerDown(1, at(0, 0));
  engine_.fingerDown(2, at(1, 0));
  for (int i = 1; i <= kSteps; ++i) {
    const float t = float(i) / kSteps;
    engine_.fingerMove(1, at(0, t));
    engine_.fingerMove(2, at(1, t));
    engine_.step();
  }
  engine_.fingerUp(2, at(1, 1));
  engine_.fingerUp(1, at(0, 1));
  return Status::success();
}

// With a window, the engine's own loop runs until the real time is over. Headless, the seconds
// become a number of virtual frames, 0.2 giving 12, and at least one frame runs even for 0.
void ScriptRunner::wait(float s) {
  if (!engine_.headless()) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(s);
    engine_.runWindow([end] { return std::chrono::steady_clock::now() >= end; });
    return;
  }
  const int frames = std::max(1, int(std::lround(s * 60)));
  for (int i = 0; i < frames; ++i) engine_.step(1.0f / 60.0f);
}

// Headless, the condition is tested before every frame, so one that already holds costs none. The
// last call to done() lets a change made by the final frame count as success.
bool ScriptRunner::waitUntil(const std::function<bool()>& done, float s) {
  if (!engine_.headless()) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(s);
    engine_.runWindow([&] { return done() || std::chrono::steady_clock::now() >= end; });
    return done();
  }
  for (int i = 0; i < std::max(1, int(std::lround(s * 60))) && !done(); ++i) engine_.step(1.0f / 60.0f);
  return done();
}

// Blank and comment lines are counted too, so the number in the error matches the line in the
// script. Lines after the failing one do not run.
Status ScriptRunner::run(std::istream& script) {
  std::string line;
  int n = 0;
  while (std::getline(script, line)) {
    ++n;
    Status st = runLine(line);
    if (!st) return Error{"line " + std::to_string(n) + ": " + st.error()};
  }
  return Status::success();
}

// Makes one wait usable in two ways: kept in waits_, it can be started by startWait() and polled
// by a caller with its own frame loop; as a command, it blocks inside runLine() until it ends.
void ScriptRunner::addWait(const std::string& name, WaitCommand start) {
  assert(!commands_.count(name) && !waits_.count(name) && "ScriptRunner::addWait: the name is taken; pick another");
  waits_[name] = std::move(start);
  addCommand(name, [this, name](const Args& args) -> Status {
    auto started = waits_[name](args);
    if (!started) return Error{started.error()};
    Wait* wait = &started.value();
    // The deadline is on the real clock even when headless, where the frames stepped below advance
    // virtual time at their own pace.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait->seconds);
    for (;;) {
      // Polling comes before the deadline check, so the probe is asked at least once, even with a
      // limit of 0 seconds.
      if (auto ended = wait->poll()) return *ended;
      if (std::chrono::steady_clock::now() >= end) return Error{wait->failure};
      if (engine_.headless()) {
        engine_.step(1.0f / 60.0f);
        // When the socket wait reports false, sleep for a millisecond so that the loop does not
        // spin at full speed.
        if (!waitForWebSockets(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        // The explicit this-> is needed because the local `wait` hides the method of that name.
        this->wait(1.0f / 60.0f);
      }
    }
  });
}

// There are two kinds of "no": nullopt means that the line is not one of these waits and should go
// to runLine(), while an Error inside the result means that the wait was recognised but could not
// start.
std::optional<Result<ScriptRunner::Wait>> ScriptRunner::startWait(const std::string& line) {
  auto w = split(line);
  if (w.empty()) return std::nullopt;
  auto it = waits_.find(w[0]);
  if (it == waits_.end()) return std::nullopt;
  return it->second(Args(w.begin() + 1, w.end()));
}

Status ScriptRunner::runLine(const std::string& raw) {
  // A line starting with '#', or a lone '#' word, starts a comment; an argument may still
  // begin with it ("#FF8000").
  auto w = split(raw);
  if (!w.empty() && w[0][0] == '#') return Status::success();
  // Everything from the lone '#' on is dropped before arguments are counted: "tap OK # go on" runs
  // tap with one argument.
  if (auto hash = std::find(w.begin(), w.end(), "#"); hash != w.end()) w.erase(hash, w.end());
  if (w.empty()) return Status::success();
  const std::string& cmd = w[0];
  const Args args(w.begin() + 1, w.end());
  auto it = commands_.find(cmd);
  if (it == commands_.end()) return Error{"unknown command \"" + cmd + "\""};
  if (args.size() < it->second.minArgs) return needs(cmd, it->second.minArgs);
  return it->second.run(args);
}

namespace {
// stof reads a leading number and ignores what follows, so "2s" gives 2. Text without a number, or
// one out of range, throws and becomes nullopt.
std::optional<float> toFloat(const std::string& s) {
  try {
    return std::stof(s);
  } catch (...) {
    return std::nullopt;
  }
}
// Like toFloat(), stops at the first character that does not fit: "12.7" gives 12.
std::optional<int> toInt(const std::string& s) {
  try {
    return std::stoi(s);
  } catch (...) {
    return std::nullopt;
  }
}
}  // namespace

Status ScriptRunner::needs(const std::string& cmd, size_t args) {
  return Error{cmd + " needs " + std::to_string(args) + " argument(s)"};
}

// Fills both tables directly instead of through addCommand() and addPrinter(), because those
// cannot set a minimum argument count. The handlers below index their arguments up to that minimum
// without checking, so the two must be changed together.
void ScriptRunner::addBuiltins() {
  const struct {
    const char* name;
    size_t minArgs;
    Command run;
  } commands[] = {
      {"call", 1, [this](const Args& a) { return call(a); }},
      {"tap", 1, [this](const Args& a) { return tap(a[0]); }},
      {"press", 1, [this](const Args& a) { return press(a[0]); }},
      {"drag", 3,
       [this](const Args& a) -> Status {
         auto dx = toFloat(a[1]), dy = toFloat(a[2]);
         if (!dx || !dy) return Error{"drag takes NAME DX DY with numbers"};
         return drag(a[0], *dx, *dy);
       }},
      {"wait", 1,
       [this](const Args& a) -> Status {
         auto seconds = toFloat(a[0]);
         if (!seconds) return Error{"wait takes a number of seconds"};
         wait(*seconds);
         return Status::success();
       }},
      {"wait-until", 3, [this](const Args& a) { return waitUntilShown(a); }},
      {"resize", 2, [this](const Args& a) { return resize(a); }},
      {"key", 1, [this](const Args& a) { return key(a); }},
      {"type", 1,
       [this](const Args& a) -> Status {
         std::string text;
         // Puts the words back together with single spaces, adding one only before the second and
         // later words; wider gaps in the script line are therefore lost.
         for (const auto& w : a) (text.empty() ? text : text.append(" ")).append(w);
         engine_.textInput(text);
         return Status::success();
       }},
      {"pinch", 2,
       [this](const Args& a) -> Status {
         auto factor = toFloat(a[1]);
         if (!factor) return Error{"pinch takes NAME FACTOR"};
         // At 0 the fingers would meet in the centre, and below it they would change sides.
         if (*factor <= 0) return Error{"pinch takes a factor above 0"};
         return twoFingers(a[0], *factor, 0);
       }},
      {"twist", 2,
       [this](const Args& a) -> Status {
         auto degrees = toFloat(a[1]);
         if (!degrees) return Error{"twist takes NAME DEGREES"};
         return twoFingers(a[0], 1, *degrees);
       }},
      {"screenshot", 1, [this](const Args& a) { return engine_.screenshot(a[0]); }},
      {"print", 1, [this](const Args& a) { return print(a); }},
      {"refuse-clipboard", 0,
       [this](const Args& a) -> Status {
         std::string why;
         for (const auto& w : a) (why.empty() ? why : why.append(" ")).append(w);
         engine_.clipboard().refuseNext(why.empty() ? "refused by the script" : why);
         return Status::success();
       }},
  };
  for (const auto& c : commands) commands_[c.name] = {c.minArgs, c.run};

  // What print knows besides the app's printers; the count is of the arguments after WHAT.
  const struct {
    const char* what;
    size_t minArgs;
    Printer print;
  } printers[] = {
      {"scene", 0,
       [this](const Args&) -> Result<Json> {
         return Json{{"scene", engine_.sceneName()}};
       }},
      {"prefs", 0, [this](const Args&) -> Result<Json> { return engine_.prefs().toJson(); }},
      {"window", 0,
       [this](const Args&) -> Result<Json> {
         // w and h are in window coordinates, outputW and outputH in pixels; the two differ on a
         // HiDPI screen.
         const Vec2 w = engine_.windowSize();
         return Json{{"w", w.x},
                     {"h", w.y},
                     {"outputW", engine_.renderer().outputWidth()},
                     {"outputH", engine_.renderer().outputHeight()},
                     {"framesDrawn", engine_.framesDrawn()}};
       }},
      {"where", 1, [this](const Args& a) { return bounds("where", a[0]); }},
      {"bounds", 1, [this](const Args& a) { return bounds("bounds", a[0]); }},
      {"visible", 1,
       [this](const Args& a) -> Result<Json> {
         auto o = findObject(a[0]);
         if (!o) return Error{o.error()};
         return Json{{"name", a[0]}, {"visible", o.value()->activeInHierarchy()}};
       }},
      {"text", 1,
       [this](const Args& a) -> Result<Json> {
         auto o = findObject(a[0]);
         if (!o) return Error{o.error()};
         auto* t = o.value()->get<Text>();
         if (!t) return Error{"\"" + a[0] + "\" has no text"};
         return Json{{"name", a[0]}, {"text", t->text()}};
       }},
      {"clipboard", 0,
       [this](const Args&) -> Result<Json> {
         const auto& all = engine_.clipboard().copied();
         // The empty case is split off because back() needs at least one element.
         return Json{{"count", all.size()}, {"last", all.empty() ? Json() : Json(all.back())}, {"copied", all}};
       }},
  };
  for (const auto& p : printers) printers_[p.what] = {p.minArgs, p.print};
}

Status ScriptRunner::call(const Args& args) {
  // The last dot divides the two, so the target may contain dots itself: "A.B.Open" means
  // operation Open on "A.B".
  const auto dot = args[0].rfind('.');
  if (dot == std::string::npos) return Error{"call takes TYPE.OPERATION, got " + args[0]};
  // Success guarantees that the operation exists, which is why the result of findOp() can be
  // called below without a check.
  auto c = findComponentWithOp(args[0].substr(0, dot), args[0].substr(dot + 1));
  if (!c) return Error{c.error()};
  (*c.value()->findOp(args[0].substr(dot + 1)))(OpArgs(args.begin() + 1, args.end()));
  return Status::success();
}

Status ScriptRunner::waitUntilShown(const Args& args) {
  if (args[0] != "visible" && args[0] != "hidden")
    return Error{"wait-until takes visible or hidden, then NAME SECONDS"};
  const bool wantShown = args[0] == "visible";
  auto seconds = toFloat(args[2]);
  if (!seconds) return Error{"wait-until takes a number of seconds"};
  // A failed lookup counts as not shown, whether the object is missing or its name is ambiguous.
  // Waiting for hidden thus succeeds at once for an object that does not exist, and waiting for
  // visible may begin before the object is created.
  auto shown = [&] {
    auto o = findObject(args[1]);
    return o && o.value()->activeInHierarchy();
  };
  if (!waitUntil([&] { return shown() == wantShown; }, *seconds))
    return Error{"\"" + args[1] + "\" was not " + args[0] + " within " + args[2] + " s"};
  return Status::success();
}

Status ScriptRunner::resize(const Args& args) {
  auto w = toInt(args[0]), h = toInt(args[1]);
  if (!w || !h) return Error{"resize takes W H in window coordinates"};
  engine_.resizeWindow(*w, *h);
  // The window may take its new size some frames after the request, so allow up to 5 seconds for
  // it to report exactly w by h.
  if (!waitUntil([&] { return engine_.windowSize() == Vec2{float(*w), float(*h)}; }, 5))
    return Error{"the window did not take the size " + args[0] + "x" + args[1]};
  wait(0.2f);  // let the layout follow
  return Status::success();
}

Status ScriptRunner::key(const Args& args) {
  // Modifiers come first, each followed by '+': "ctrl+shift+z", "shift+wheelup", "ctrl++".
  std::string rest = args[0];
  Uint16 mods = KMOD_NONE;
  const std::pair<const char*, Uint16> known[] = {{"ctrl+", KMOD_LCTRL}, {"shift+", KMOD_LSHIFT}, {"alt+", KMOD_LALT}};
  // Passes repeat until none strips a prefix, so modifiers may come in any order and letter case.
  for (bool more = true; more;) {
    more = false;
    for (auto [prefix, bit] : known) {
      const size_t n = std::strlen(prefix);
      // The strict > leaves at least one character as the key: "ctrl++" has 6 against a prefix of
      // 5, so ctrl is taken and "+" remains.
      if (rest.size() > n && SDL_strncasecmp(rest.c_str(), prefix, n) == 0) {
        mods |= bit;
        rest = rest.substr(n);
        more = true;
      }
    }
  }
  if (SDL_strcasecmp(rest.c_str(), "wheelup") == 0 || SDL_strcasecmp(rest.c_str(), "wheeldown") == 0) {
    // At the object named after it, or at the output's centre.
    Vec2 px{engine_.renderer().outputWidth() / 2.0f, engine_.renderer().outputHeight() / 2.0f};
    if (args.size() > 1) {
      auto o = findObject(args[1]);
      if (!o) return Error{o.error()};
      px = engine_.renderer().uiToPixels(o.value()->worldCentre());
    }
    engine_.wheel(px, SDL_strcasecmp(rest.c_str(), "wheelup") == 0 ? 1.0f : -1.0f, mods);
    return Status::success();
  }
  // SDL maps a single letter to the same key in either case, so "Z" does not imply shift; that has
  // to be written as "shift+z".
  SDL_Keycode k = SDL_GetKeyFromName(rest.c_str());
  if (k == SDLK_UNKNOWN) return Error{"unknown key " + args[0]};
  engine_.key(k, mods);
  return Status::success();
}

Status ScriptRunner::print(const Args& args) {
  const std::string& what = args[0];
  auto it = printers_.find(what);
  if (it == printers_.end()) return Error{"print does not know \"" + what + "\""};
  const Args rest(args.begin() + 1, args.end());
  // The stored minimum excludes WHAT, but the message counts it: a bare "print text" is told that
  // print needs 2 arguments.
  if (rest.size() < it->second.minArgs) return needs("print", it->second.minArgs + 1);
  auto j = it->second.print(rest);
  if (!j) return Error{j.error()};
  // endl flushes, so a program reading the output gets each answer at once.
  out_ << j.value().dump() << std::endl;
  return Status::success();
}

// Reports the object's centre and extent in window coordinates, plus the centre on the screen by
// adding the window's position. `what` becomes the key that holds the name, which lets `where` and
// `bounds` share this code. Hidden objects are measured too, with visible set to false.
Result<Json> ScriptRunner::bounds(const std::string& what, const std::string& name) const {
  auto o = findObject(name);
  if (!o) return Error{o.error()};
  const Object* obj = o.value();
  const Vec2 c = engine_.uiToWindow(obj->worldCentre());
  // The local origin is the pivot, so the lower corner lies at minus pivot times size: a 200 x 100
  // object with pivot (0.5, 0.5) spans -100..100 and -50..50.
  const float x0 = -obj->pivot.x * obj->size.x, y0 = -obj->pivot.y * obj->size.y;
  const Vec2 a = engine_.uiToWindow(obj->worldPoint({x0, y0}));
  const Vec2 b = engine_.uiToWindow(obj->worldPoint({x0 + obj->size.x, y0 + obj->size.y}));
  const Vec2 at = engine_.windowPosition();
  return Json{{what, name},
              {"x", c.x},
              {"y", c.y},
              {"w", std::fabs(b.x - a.x)},
              {"h", std::fabs(b.y - a.y)},
              {"screenX", at.x + c.x},
              {"screenY", at.y + c.y},
              {"visible", obj->activeInHierarchy()}};
}
