/*
 * Owns the scene tree and the services around it, and drives them frame by frame. step() moves the
 * clock and then runs starts, updates, timers, network and picker answers, tasks, and finally
 * deletions and a scene change; drawFrame() adds drawing and presenting. Objects own their
 * components, while the engine keeps raw pointers to them in creation order. Removal therefore
 * only empties a slot, and the list is closed up at the end of the frame, when no loop is walking
 * it.
 */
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
#include "platform/WebSocket.h"

namespace {
Engine* g_current = nullptr;

// A variable that is set but empty counts as unset. With only HOME=/home/u the result is
// /home/u/.local/share/lumitrove; with neither variable it is a folder relative to the working
// directory.
std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lumitrove";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/lumitrove";
  return "lumitrove-data";
}
}  // namespace

// The frame number is taken at the call, so a wait begun anywhere in frame 7 is not ready in that
// frame's runTasks() and is ready in frame 8's.
WaitUntil nextFrame() {
  const uint64_t f = Engine::current().frameCount();
  return WaitUntil{[f] { return Engine::current().frameCount() > f; }};
}

// The small tolerance absorbs rounding in the summed frame times, which could otherwise cost a
// wait one more frame. It counts engine time, not wall time.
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
  // Set before the parts below are built, so that code they run can already use current().
  g_current = this;
  if (options_.assetRoot.empty()) {
    // Without it every picture reads as missing and is drawn as nothing (tests that need no art).
    auto shipped = SpriteCache::defaultAssetRoot();
    if (shipped) options_.assetRoot = shipped.value();
  }
  dataDir_ = DataDir(options_.dataDir.empty() ? defaultDataDir() : options_.dataDir);
  if (Status made = dataDir_.ensureExists(); !made)
    storageFailed(made.error(), "Designs cannot be kept: the data folder cannot be created.");
  // A corrupt preferences file starts from defaults; the log says so.
  if (Status read = prefs_.open(dataDir_); !read) SDL_Log("%s", read.error().c_str());
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  window_ = std::make_unique<WindowLoop>(*this, options_);
  renderer_ = std::make_unique<Renderer>(window_->sdlRenderer(), options_.assetRoot);
  audio_ = std::make_unique<Audio>(!options_.headless);
  const bool desktopWindow = !options_.headless && hostIsDesktop();
  shareSheet_ = std::make_unique<ShareSheet>(desktopWindow);
  albumPicker_ = std::make_unique<AlbumPicker>(desktopWindow, dataDir_);
  if (!options_.headless) attachHost(*this);
}

Engine::~Engine() {
  // The tree goes first, while the services and current() still work for the components'
  // onDestroy().
  if (root_) destroyTree(std::move(root_));
  // The list holds bare coroutine handles, so each suspended frame must be destroyed by hand or it
  // would leak.
  for (auto& t : tasks_) t.handle.destroy();
  tasks_.clear();
  (void)savePrefs();  // logged; nobody is left to show it to
  audio_.reset();
  // The renderer draws through the window's SDL renderer, so it has to go before the window.
  renderer_.reset();
  window_.reset();
  g_current = nullptr;
}

Status Engine::savePrefs() {
  Status saved = prefs_.flush();
  if (!saved) storageFailed(saved.error(), "Settings cannot be kept: the preferences cannot be written.");
  return saved;
}

void Engine::storageFailed(const std::string& why, const std::string& forUser) {
  SDL_Log("%s", why.c_str());
  storageProblem_ = forUser;
}

void Engine::registerScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

// Only the first scene is built on the spot. Later ones wait for endOfFrame(), because the caller
// may be a component of the tree being replaced; of several requests in one frame, the last wins.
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
  // The slot is emptied, not erased, so the index loops in step() and startComponents() stay
  // valid. A second call does nothing, since SIZE_MAX fails the range test.
  if (c->engineIndex_ < components_.size() && components_[c->engineIndex_] == c) components_[c->engineIndex_] = nullptr;
  c->engineIndex_ = SIZE_MAX;
}

bool Engine::ownerAlive(Component* owner, const std::weak_ptr<void>& life) const {
  // The order matters: once `life` has expired, `owner` may dangle and must not be touched.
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
  // Read before the first resume, so that a task whose opening part hides its owner is ended by
  // the next runTasks().
  const uint64_t disables = owner->disables_;
  // Runs the task up to its first wait, inside the caller's run().
  h.resume();
  if (h.done()) h.destroy();
  else tasks_.push_back({h, owner, owner->life(), disables});
}

void Engine::startComponents() {
  // The size is read again on each pass, so a component created by another's start() is started in
  // the same frame, before the updates.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && !c->started_ && c->activeInHierarchy()) {
      c->started_ = true;
      c->start();
    }
  }
}

void Engine::runTimers() {
  // Due timers are moved out before any fires, because a callback may add timers and invalidate
  // the iterator. One added with zero delay therefore waits for the next frame.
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
  // Checked again here because an earlier callback may have destroyed this owner. A hidden owner's
  // timers still fire.
  for (auto& t : due)
    if (ownerAlive(t.owner, t.life)) t.fn();
}

void Engine::runTasks() {
  // Tasks added by a resumed task lie beyond `n`; they have already run their opening part and are
  // next looked at in the following frame.
  const size_t n = tasks_.size();
  std::vector<size_t> finished;
  for (size_t i = 0; i < n; ++i) {
    // A copy, since resuming may add a task and reallocate the list.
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
  // Erased from the back so the remaining indices stay right: with 1 and 3 finished, removing 1
  // first would move task 3 to place 2.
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
  // Every onDestroy() in the subtree, children before parents, runs before anything is freed, so
  // each can still reach the other objects.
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
        // After the erase the next sibling sits at `i`, so the index does not advance.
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
    // Taken and cleared before building, so a loadScene() made by the new scene's builder is kept
    // for the next frame.
    std::string next = std::move(pendingScene_);
    pendingScene_.clear();
    input_.dropPress();
    sceneChanged_ = true;
    root_->destroy();
    destroyTree(std::move(root_));
    buildScene(next);
  }
  // Compact the component list, keeping creation order.
  size_t w = 0;
  // For example, A, empty, B becomes A, B, and B's stored index goes from 2 to 1; a stale index
  // would make unregisterComponent() miss its slot.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]) {
      components_[i]->engineIndex_ = w;
      components_[w++] = components_[i];
    }
  components_.resize(w);
}

void Engine::step(float dt) {
  // Headless frames run faster than real time: while a socket is up, a frame waits up to a
  // real frame's time for what the network brings, so its update() sees it.
  if (options_.headless) waitForWebSockets(16);
  // Started after the socket wait, so lastFrameMs_ leaves that out, but a wait in the HTTP poll
  // below is counted.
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
  // Comes after the polls, so a task whose request finished in this frame goes on now and not a
  // frame later.
  runTasks();
  endOfFrame();
  lastFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Engine::render() {
  renderer_->clear(clearColor);
  if (root_) renderer_->drawTree(*root_);
}

Status Engine::screenshot(const std::string& pngPath) {
  render();
  SDL_Surface* s = renderer_->readPixels();
  if (!s) return Error{std::string("cannot read the rendered pixels: ") + SDL_GetError()};
  const int rc = IMG_SavePNG(s, pngPath.c_str());
  // Freed before the result is tested, so both outcomes release it.
  SDL_FreeSurface(s);
  if (rc != 0) return Error{"cannot write " + pngPath + ": " + IMG_GetError()};
  return Status::success();
}

bool Engine::idle() const {
  if (sceneChanged_ || frameWanted_ || !tasks_.empty() || http_.busy() || !pendingScene_.empty()) return false;
  // An active component that has not started needs a frame for its start(). Timers do not count
  // here; secondsToNextTimer() covers them.
  for (const Component* c : components_)
    if (c && c->activeInHierarchy() && (!c->started_ || c->animating())) return false;
  return true;
}

// Returns -1 when no live timer is left and 0 for an overdue one: at time 5, timers due at 4.9 and
// 7 give 0.
double Engine::secondsToNextTimer() const {
  double next = -1;
  for (const Timer& t : timers_)
    if (!t.life.expired() && (next < 0 || t.due - time_ < next)) next = std::max(0.0, t.due - time_);
  return next;
}

void Engine::drawFrame(float dt) {
  step(dt);
  render();
  window_->present();
  // Cleared only after presenting, because changes made during step() are already in the picture
  // just drawn.
  sceneChanged_ = false;
  frameWanted_ = false;
  ++framesDrawn_;
}
