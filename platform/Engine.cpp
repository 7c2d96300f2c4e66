#include "platform/Engine.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/FrameLoop.h"
#include "platform/Host.h"

namespace {
Engine* g_current = nullptr;

// Unless the user names a video driver, only drivers that show a window on a screen are
// tried: without a display SDL would otherwise fall back to an off-screen driver and the app
// would run on with nothing to see.
void useRealVideoDrivers() {
  if (const char* forced = std::getenv("SDL_VIDEODRIVER"); forced && *forced) return;
  // Wayland needs its runtime directory; probing without one only prints an error.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool waylandReachable = (runtime && *runtime) || (wayland && *wayland == '/');
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !waylandReachable) continue;
    list += (list.empty() ? "" : ",") + name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
}

[[noreturn]] void noWindow(const std::string& reason) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  std::string where = " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  if (x || w)
    where = std::string(" (") + (x ? "DISPLAY=" + std::string(x) : "") + (x && w ? ", " : "") +
            (w ? "WAYLAND_DISPLAY=" + std::string(w) : "") + ")";
  std::fprintf(stderr, "lumitrove: cannot open a window: %s%s\n", reason.c_str(), where.c_str());
  std::fprintf(stderr, "lumitrove: to run without a display, use --headless --script FILE\n");
  std::exit(2);
}

std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lumitrove";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/lumitrove";
  return "lumitrove-data";
}
}  // namespace

WaitUntil nextFrame() {
  const uint64_t f = Engine::current().frameCount();
  return WaitUntil{[f] { return Engine::current().frameCount() > f; }};
}

WaitUntil seconds(float s) {
  const double due = Engine::current().time() + s;
  return WaitUntil{[due] { return Engine::current().time() >= due - 1e-9; }};
}

Engine& Engine::current() {
  assert(g_current && "no Engine: create one (headless in tests) before using scene objects");
  return *g_current;
}
bool Engine::exists() { return g_current != nullptr; }

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), urls_(options_.openLinks), clipboard_(!options_.headless) {
  assert(!g_current && "only one Engine may exist at a time");
  g_current = this;
  if (options_.assetRoot.empty()) {
    // Without it every picture reads as missing and is drawn as nothing (tests that need no art).
    auto shipped = SpriteCache::defaultAssetRoot();
    if (shipped) options_.assetRoot = shipped.value();
  }
  dataDir_ = DataDir(options_.dataDir.empty() ? defaultDataDir() : options_.dataDir);
  (void)dataDir_.ensureExists();
  (void)prefs_.open(dataDir_);  // a corrupt preferences file starts from defaults
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (options_.headless) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
      SDL_Log("cannot create the headless output surface: %s", SDL_GetError());
      std::exit(2);
    }
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  } else {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    useRealVideoDrivers();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) noWindow(SDL_GetError());
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) noWindow(SDL_GetError());
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    SDL_Log("cannot create an SDL renderer: %s", SDL_GetError());
    std::exit(2);
  }
  renderer_ = std::make_unique<Renderer>(sdlRenderer_, options_.assetRoot);
  audio_ = std::make_unique<Audio>(!options_.headless);
  const bool desktopWindow = !options_.headless && hostIsDesktop();
  shareSheet_ = std::make_unique<ShareSheet>(desktopWindow);
  albumPicker_ = std::make_unique<AlbumPicker>(desktopWindow, dataDir_);
  if (!options_.headless) attachHost(*this);
}

Engine::~Engine() {
  if (root_) destroyTree(std::move(root_));
  for (auto& t : tasks_) t.handle.destroy();
  tasks_.clear();
  (void)prefs_.flush();
  audio_.reset();
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  g_current = nullptr;
}

void Engine::registerScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

void Engine::loadScene(const std::string& name) {
  assert(scenes_.count(name) && "loadScene: no scene of that name; registerScene it first");
  if (!root_) buildScene(name);
  else pendingScene_ = name;
}

void Engine::buildScene(const std::string& name) {
  root_ = std::make_unique<Object>("root");
  root_->size = {1440, 2560};
  sceneName_ = name;
  scenes_[name](*root_);
}

void Engine::registerComponent(Component* c) {
  c->engineIndex_ = components_.size();
  components_.push_back(c);
}

void Engine::unregisterComponent(Component* c) {
  if (c->engineIndex_ < components_.size() && components_[c->engineIndex_] == c) components_[c->engineIndex_] = nullptr;
  c->engineIndex_ = SIZE_MAX;
}

bool Engine::ownerAlive(Component* owner, const std::weak_ptr<void>& life) const {
  return !life.expired() && !owner->object().destroying();
}

void Engine::addTimer(Component* owner, float s, std::function<void()> fn) {
  timers_.push_back({time_ + s, timerOrder_++, owner, owner->life(), std::move(fn)});
}

void Engine::addTask(Component* owner, Task task) {
  Task::Handle h = task.release();
  if (!ownerAlive(owner, owner->life()) || !owner->activeInHierarchy()) {
    h.destroy();
    return;
  }
  const uint64_t disables = owner->disables_;
  h.resume();
  if (h.done()) h.destroy();
  else tasks_.push_back({h, owner, owner->life(), disables});
}

void Engine::startComponents() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && !c->started_ && c->activeInHierarchy()) {
      c->started_ = true;
      c->start();
    }
  }
}

void Engine::runTimers() {
  std::vector<Timer> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->life.expired()) it = timers_.erase(it);
    else if (it->due <= time_ + 1e-9) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else ++it;
  }
  std::sort(due.begin(), due.end(),
            [](const Timer& a, const Timer& b) { return std::tie(a.due, a.order) < std::tie(b.due, b.order); });
  for (auto& t : due)
    if (ownerAlive(t.owner, t.life)) t.fn();
}

void Engine::runTasks() {
  const size_t n = tasks_.size();
  std::vector<size_t> finished;
  for (size_t i = 0; i < n; ++i) {
    Running r = tasks_[i];
    // Hidden at any time since it began (even if shown again since) ends the task.
    bool end = !ownerAlive(r.owner, r.life) || r.owner->disables_ != r.disables || !r.owner->activeInHierarchy();
    if (!end) {
      auto& ready = r.handle.promise().ready;
      if (!ready || ready()) {
        ready = nullptr;
        r.handle.resume();
        end = r.handle.done();
      }
    }
    if (end) {
      r.handle.destroy();
      finished.push_back(i);
    }
  }
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) tasks_.erase(tasks_.begin() + long(*it));
}

void Engine::destroyTree(std::unique_ptr<Object> obj) {
  std::function<void(Object&)> teardown = [&](Object& o) {
    for (auto& ch : o.children_) teardown(*ch);
    for (auto& c : o.components_) {
      c->onDestroy();
      unregisterComponent(c.get());
    }
  };
  teardown(*obj);
  obj.reset();
}

void Engine::endOfFrame() {
  std::function<void(Object&)> sweep = [&](Object& o) {
    auto& ch = o.children_;
    for (size_t i = 0; i < ch.size();) {
      if (ch[i]->destroying_) {
        sceneChanged_ = true;
        std::unique_ptr<Object> dead = std::move(ch[i]);
        ch.erase(ch.begin() + long(i));
        destroyTree(std::move(dead));
      } else {
        sweep(*ch[i]);
        ++i;
      }
    }
  };
  if (root_) sweep(*root_);
  if (!pendingScene_.empty()) {
    std::string next = std::move(pendingScene_);
    pendingScene_.clear();
    press_ = {};
    sceneChanged_ = true;
    root_->destroy();
    destroyTree(std::move(root_));
    buildScene(next);
  }
  // Compact the component list, keeping creation order.
  size_t w = 0;
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]) {
      components_[i]->engineIndex_ = w;
      components_[w++] = components_[i];
    }
  components_.resize(w);
}

void Engine::step(float dt) {
  const auto t0 = std::chrono::steady_clock::now();
  ++frame_;
  time_ += dt;
  startComponents();
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->activeInHierarchy()) c->update(dt);
  }
  runTimers();
  // Headless frames run faster than real time; while a request is out, give the network up
  // to a real frame's time so loopback answers arrive in step with the virtual clock.
  http_.poll(options_.headless && http_.busy() ? 16 : 0);
  albumPicker_->poll();
  runTasks();
  endOfFrame();
  lastFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Engine::render() {
  renderer_->clear(clearColor);
  if (root_) renderer_->drawTree(*root_);
}

void Engine::present() {
  if (window_) SDL_RenderPresent(sdlRenderer_);
}

Status Engine::screenshot(const std::string& pngPath) {
  render();
  SDL_Surface* s = renderer_->readPixels();
  if (!s) return Error{std::string("cannot read the rendered pixels: ") + SDL_GetError()};
  const int rc = IMG_SavePNG(s, pngPath.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) return Error{"cannot write " + pngPath + ": " + IMG_GetError()};
  return Status::success();
}

// ---- input ----

Object* Engine::hitIn(Object& o, const Mat4& parentWorld, Vec2 world, const std::vector<SDL_Rect>*) {
  if (!o.active_ || o.destroying_) return nullptr;
  const Mat4 m = parentWorld * o.localMatrix();
  float inv[6];
  const bool invertible = m.invert2d(inv);
  Vec2 local{};
  if (invertible) local = {inv[0] * world.x + inv[1] * world.y + inv[4], inv[2] * world.x + inv[3] * world.y + inv[5]};
  bool clipped = false;
  for (auto& c : o.components_)
    if (c->clipsChildren()) clipped = !invertible || !o.containsLocal(local);
  if (!clipped)
    for (auto it = o.children_.rbegin(); it != o.children_.rend(); ++it)
      if (Object* h = hitIn(**it, m, world, nullptr)) return h;
  if (!invertible) return nullptr;
  for (auto& c : o.components_)
    if (c->isRaycastTarget() && c->hitTest(local.x, local.y)) return &o;
  return nullptr;
}

Object* Engine::hitTest(Vec2 world) { return root_ ? hitIn(*root_, Mat4(), world, nullptr) : nullptr; }

template <class T>
T* Engine::nearest(Object* from, Component** owner) {
  for (Object* o = from; o; o = o->parent_)
    for (auto& c : o->components_)
      if (auto* t = dynamic_cast<T*>(c.get())) {
        if constexpr (std::is_same_v<T, ClickTarget>)
          if (!t->interactable()) continue;
        if (owner) *owner = c.get();
        return t;
      }
  return nullptr;
}

PointerEvent Engine::event(Vec2 px) const { return {px, renderer_->pixelsToUi(px), press_.startWorld}; }

void Engine::pointerDown(Vec2 px) {
  press_ = {};
  press_.down = true;
  press_.startWorld = renderer_->pixelsToUi(px);
  Object* hit = hitTest(press_.startWorld);
  Component* owner = nullptr;
  if (nearest<ClickTarget>(hit, &owner)) {
    press_.click = owner->handleAs<Component>();
    dynamic_cast<ClickTarget*>(owner)->pressed(true);
  }
  owner = nullptr;
  if (auto* t = nearest<PointerTarget>(hit, &owner)) {
    press_.target = owner->handleAs<Component>();
    t->pointerDown(event(px));
  }
}

void Engine::pointerMove(Vec2 px) {
  if (!press_.down) return;
  const PointerEvent e = event(px);
  if (!press_.dragging && (e.world - press_.startWorld).length() > dragThreshold) {
    press_.dragging = true;
    if (auto* c = dynamic_cast<ClickTarget*>(press_.click.get())) c->pressed(false);
    press_.click = {};
    if (auto* t = dynamic_cast<PointerTarget*>(press_.target.get())) t->beginDrag(e);
  }
  if (press_.dragging)
    if (auto* t = dynamic_cast<PointerTarget*>(press_.target.get())) t->drag(e);
}

void Engine::pointerUp(Vec2 px) {
  if (!press_.down) return;
  const PointerEvent e = event(px);
  Press p = press_;
  press_ = {};
  if (p.dragging) {
    if (auto* t = dynamic_cast<PointerTarget*>(p.target.get())) t->endDrag(e);
  } else if (auto* c = dynamic_cast<ClickTarget*>(p.click.get())) {
    c->pressed(false);
    Component* owner = nullptr;
    if (nearest<ClickTarget>(hitTest(e.world), &owner) && owner == p.click.get()) c->click();
  }
  if (auto* t = dynamic_cast<PointerTarget*>(p.target.get())) t->pointerUp(e);
}

void Engine::wheel(Vec2 px, float dy, Uint16 mods) {
  const ModsScope held(*this, mods);
  for (Object* o = hitTest(renderer_->pixelsToUi(px)); o; o = o->parent_)
    for (auto& c : o->components_)
      if (auto* t = dynamic_cast<PointerTarget*>(c.get()))
        if (t->scroll(dy)) return;
}

Uint16 Engine::keyMods() const {
  if (inKey_) return keyMods_;
  return window_ ? Uint16(SDL_GetModState()) : heldMods_;
}

void Engine::fingerDown(int64_t id, Vec2 px) {
  if (fingers_.empty()) touch_ = {time_, 0, 0, false, 1, 0, {}};
  fingers_[id] = {px, px};
  touch_.most = std::max(touch_.most, int(fingers_.size()));
  if (fingers_.size() == 2) {
    if (press_.down && !press_.dragging) {
      if (auto* c = dynamic_cast<ClickTarget*>(press_.click.get())) c->pressed(false);
      press_ = {};
    }
    auto a = fingers_.begin(), b = std::next(a);
    const Vec2 mid = (a->second.now + b->second.now) * 0.5f;
    Component* owner = nullptr;
    if (auto* t = nearest<GestureTarget>(hitTest(renderer_->pixelsToUi(mid)), &owner)) {
      touch_.target = owner->handleAs<Component>();
      const Vec2 d = b->second.now - a->second.now;
      touch_.startDist = std::max(1.0f, d.length());
      touch_.startAngle = std::atan2(d.y, d.x);
      touch_.pinching = t->pinchBegin();
    }
  }
}

void Engine::fingerMove(int64_t id, Vec2 px) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  it->second.now = px;
  touch_.moved = std::max(touch_.moved, (px - it->second.start).length());
  if (fingers_.size() == 2) pinchStep();
}

void Engine::pinchStep() {
  auto* t = dynamic_cast<GestureTarget*>(touch_.target.get());
  if (!t || !touch_.pinching) return;
  auto a = fingers_.begin(), b = std::next(a);
  const Vec2 d = b->second.now - a->second.now;
  // Pixels run downwards, so a turn that is counter-clockwise on the screen lowers the angle.
  float turn = -(std::atan2(d.y, d.x) - touch_.startAngle) * 180.0f / 3.14159265f;
  while (turn > 180) turn -= 360;
  while (turn < -180) turn += 360;
  t->pinch(d.length() / touch_.startDist, turn);
}

void Engine::fingerUp(int64_t id, Vec2 px) {
  auto it = fingers_.find(id);
  if (it == fingers_.end()) return;
  touch_.moved = std::max(touch_.moved, (px - it->second.start).length());
  if (fingers_.size() == 2) {
    it->second.now = px;
    pinchStep();
    if (auto* t = dynamic_cast<GestureTarget*>(touch_.target.get()); t && touch_.pinching) t->pinchEnd();
    touch_.pinching = false;
  }
  fingers_.erase(it);
  if (!fingers_.empty()) return;
  if (touch_.most >= 2 && time_ - touch_.began <= kFingerTapSeconds && touch_.moved <= kFingerTapSlop) {
    Component* owner = nullptr;
    if (auto* t = nearest<GestureTarget>(hitTest(renderer_->pixelsToUi(px)), &owner)) t->fingerTap(touch_.most);
  }
  touch_ = {};
}

void Engine::key(SDL_Keycode k, Uint16 mods) {
  const ModsScope held(*this, mods);
  if (Component* f = keyFocus_.get(); f && f->activeInHierarchy())
    if (auto* t = dynamic_cast<KeyTarget*>(f)) {
      if (t->keyDown(k)) return;
    }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->activeInHierarchy())
      if (auto* t = dynamic_cast<KeyTarget*>(c))
        if (t->keyDown(k)) return;
  }
}

void Engine::textInput(const std::string& text) {
  if (Component* f = keyFocus_.get(); f && f->activeInHierarchy())
    if (auto* t = dynamic_cast<KeyTarget*>(f)) {
      if (t->textInput(text)) return;
    }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->activeInHierarchy())
      if (auto* t = dynamic_cast<KeyTarget*>(c))
        if (t->textInput(text)) return;
  }
}

bool Engine::idle() const {
  if (sceneChanged_ || !tasks_.empty() || http_.busy() || !pendingScene_.empty() || press_.down) return false;
  for (const Component* c : components_)
    if (c && c->activeInHierarchy() && (!c->started_ || c->animating())) return false;
  return true;
}

double Engine::secondsToNextTimer() const {
  double next = -1;
  for (const Timer& t : timers_)
    if (!t.life.expired() && (next < 0 || t.due - time_ < next)) next = std::max(0.0, t.due - time_);
  return next;
}

Vec2 Engine::windowSize() const {
  if (!window_) return {float(renderer_->outputWidth()), float(renderer_->outputHeight())};
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 Engine::windowPosition() const {
  int x = 0, y = 0;
  if (window_) SDL_GetWindowPosition(window_, &x, &y);
  return {float(x), float(y)};
}

Vec2 Engine::uiToWindow(Vec2 ui) const {
  const Vec2 px = renderer_->uiToPixels(ui);
  const Vec2 win = windowSize();
  return {px.x * win.x / float(std::max(1, renderer_->outputWidth())),
          px.y * win.y / float(std::max(1, renderer_->outputHeight()))};
}

void Engine::resizeWindow(int width, int height) {
  if (window_) SDL_SetWindowSize(window_, width, height);
}

bool Engine::runWindow(const std::function<bool()>& until) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kFrame = std::chrono::microseconds(16667);  // where vsync is not honoured
  auto last = Clock::now();
  bool waited = false;
  while (!quit_) {
    if (until && until()) return true;
    // Nothing to show: sleep until input arrives or the next timer is due. A caller waiting for
    // a condition is woken at a frame's pace, so it sees the time pass.
    if (idle()) {
      const double next = secondsToNextTimer();  // from the last frame, which ran at `last`
      const auto due =
          last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, next)));
      auto wake = next < 0 ? Clock::now() + std::chrono::seconds(1) : due;
      if (until) wake = std::min(wake, Clock::now() + kFrame);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
      const bool input = SDL_WaitEventTimeout(nullptr, int(std::clamp<long long>(ms + 1, 1, 1000))) != 0;
      if (!input && (next < 0 || Clock::now() < due)) continue;
      waited = true;
    }
    pollEvents();
    const auto now = Clock::now();
    // After an idle wait the whole time passes, so timers keep their real delays; a busy frame
    // that stalled moves animations by a tenth of a second at most.
    const float elapsed = std::chrono::duration<float>(now - last).count();
    const float dt = waited ? elapsed : std::min(0.1f, elapsed);
    waited = false;
    last = now;
    drawFrame(dt);
    hostAfterFrame(*this);
    const auto spent = Clock::now() - now;
    if (spent < kFrame) std::this_thread::sleep_for(kFrame - spent);
  }
  leaving();
  return false;
}

void Engine::runPage(std::function<void(float)> eachFrame) {
  lastTick_ = std::chrono::steady_clock::now();
  runFrameLoop([this, eachFrame = std::move(eachFrame), last = lastTick_]() mutable {
    const auto now = std::chrono::steady_clock::now();
    const float sincePageFrame = std::chrono::duration<float>(now - last).count();
    last = now;
    // Nothing to show and no input: the page's frame passes without drawing, as an idle
    // window sleeps (a phone's battery). Then the whole time passes, so timers keep their delays.
    const float elapsed = std::chrono::duration<float>(now - lastTick_).count();
    const double next = secondsToNextTimer();
    const bool skip = idle() && !SDL_PollEvent(nullptr) && (next < 0 || elapsed < next);
    if (!skip) {
      pollEvents();
      lastTick_ = now;
      drawFrame(pageWaited_ ? elapsed : std::min(0.1f, elapsed));
    }
    pageWaited_ = skip;
    if (eachFrame) eachFrame(sincePageFrame);
    hostAfterFrame(*this);
    return !quit_;
  });
}

void Engine::drawFrame(float dt) {
  step(dt);
  render();
  present();
  sceneChanged_ = false;
  ++framesDrawn_;
}

void Engine::pollEvents() {
  SDL_Event ev;
  // Window coordinates to output pixels: they differ on HiDPI screens.
  const Vec2 win = windowSize();
  const float sx = float(renderer_->outputWidth()) / std::max(1.0f, win.x);
  const float sy = float(renderer_->outputHeight()) / std::max(1.0f, win.y);
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // While two fingers are down, the mouse SDL makes of the first one is not a pointer.
        if (ev.button.button == SDL_BUTTON_LEFT && !(ev.button.which == SDL_TOUCH_MOUSEID && fingers_.size() > 1))
          pointerDown({ev.button.x * sx, ev.button.y * sy});
        break;
      case SDL_MOUSEMOTION:
        if (!(ev.motion.which == SDL_TOUCH_MOUSEID && fingers_.size() > 1))
          pointerMove({ev.motion.x * sx, ev.motion.y * sy});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 at{ev.tfinger.x * float(renderer_->outputWidth()), ev.tfinger.y * float(renderer_->outputHeight())};
        if (ev.type == SDL_FINGERDOWN) fingerDown(int64_t(ev.tfinger.fingerId), at);
        else if (ev.type == SDL_FINGERMOTION) fingerMove(int64_t(ev.tfinger.fingerId), at);
        else fingerUp(int64_t(ev.tfinger.fingerId), at);
        break;
      }
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) pointerUp({ev.button.x * sx, ev.button.y * sy});
        break;
      case SDL_MOUSEWHEEL: {
        int mx, my;
        SDL_GetMouseState(&mx, &my);
        wheel({mx * sx, my * sy}, ev.wheel.preciseY, Uint16(SDL_GetModState()));
        break;
      }
      case SDL_KEYDOWN:
        key(ev.key.keysym.sym, ev.key.keysym.mod);
        break;
      case SDL_TEXTINPUT:
        textInput(ev.text.text);
        break;
      case SDL_DROPFILE:
        if (ev.drop.file) {
          albumPicker_->fileDropped(ev.drop.file);
          SDL_free(ev.drop.file);
        }
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) renderer_->updateOutputSize();
        break;
      default:
        break;
    }
  }
}
