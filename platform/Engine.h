#pragma once
// The engine: one thread, one scene at a time, a frame loop on real time (window) or on a
// virtual clock (headless, stepped by tests and scripts).
//
// A frame: input -> start() of new components -> update() -> due timers -> HTTP -> tasks ->
// draw -> end of frame (destroyed objects removed, a requested scene switch carried out).
// The engine keeps the scene, its components, timers and tasks; input routing (InputRouter)
// and the window with its loop (WindowLoop) are parts of it with a concern each.
#include <SDL2/SDL.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AlbumPicker.h"
#include "platform/Audio.h"
#include "platform/Clipboard.h"
#include "platform/HttpClient.h"
#include "platform/InputRouter.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Pointer.h"
#include "platform/Renderer.h"
#include "platform/ShareSheet.h"
#include "platform/Task.h"
#include "platform/UrlOpener.h"
#include "platform/WindowLoop.h"
#include "platform/core/DataDir.h"
#include "platform/core/Preferences.h"

struct EngineOptions {
  bool headless = true;
  int width = 540, height = 960;  // window or headless output, in pixels
  // The window takes width x height as they are, where it is put. Otherwise it comes back at its
  // remembered size and place, or at first fits the screen (WindowPlace.h), no larger than that.
  bool sizeGiven = false;
  std::string title = "Lumitrove";
  std::string assetRoot;   // default: the shipped art folder (SpriteCache::defaultAssetRoot())
  std::string dataDir;     // persistent data directory; default $XDG_DATA_HOME/lumitrove
  bool openLinks = false;  // launch xdg-open for links (window mode)
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& current();
  static bool exists();

  // Scenes, by name. The first loadScene builds at once; later ones switch at the end of the
  // frame in which they are asked for.
  using SceneBuilder = std::function<void(Object& root)>;
  void registerScene(const std::string& name, SceneBuilder builder);
  void loadScene(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  Object& root() { return *root_; }

  void step(float dt = 1.0f / 60.0f);
  // Real-time loop with SDL events until the window closes, requestQuit(), or `until` (checked
  // once a frame) says so. Returns false when the window was closed or a quit requested.
  bool runWindow(const std::function<bool()>& until = {}) { return window_->runWindow(until); }
  // The same frames for the browser, where the page runs them: returns at once and never
  // comes back (FrameLoop.h). An idle page frame draws nothing. `eachFrame` runs after every
  // page frame, drawn or not, with the real seconds since the last one (a script played in
  // real time). On the desktop it loops until the window closes.
  void runPage(std::function<void(float seconds)> eachFrame) { window_->runPage(std::move(eachFrame)); }
  // The window's size in its own coordinates (what the desktop and xdotool use), and the
  // position there of a point in UI units. Headless, the output's pixels.
  Vec2 windowSize() const { return window_->windowSize(); }
  Vec2 windowPosition() const { return window_->windowPosition(); }  // the window's top-left corner on the desktop
  Vec2 uiToWindow(Vec2 ui) const { return window_->uiToWindow(ui); }
  // Asks the window system for a new window size; the layout follows when it arrives.
  void resizeWindow(int width, int height) { window_->resizeWindow(width, height); }
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // Work that must be done before the app may end without another frame (the design kept for
  // a crash): run by leaving() when the window closes or SIGINT or SIGTERM arrives (SDL makes
  // both a quit), and when the browser page is hidden or left. Each runs while its owner lives.
  void whenLeaving(Component* owner, std::function<void()> fn);
  void leaving();
  // Something changed outside a frame (a chooser's answer): the window draws a frame for it.
  void requestFrame() { frameWanted_ = true; }
  bool headless() const { return options_.headless; }
  double time() const { return time_; }
  uint64_t frameCount() const { return frame_; }
  double lastFrameMs() const { return lastFrameMs_; }
  // Frames drawn in the window so far (an idle window draws none).
  uint64_t framesDrawn() const { return framesDrawn_; }
  // True when nothing can change the screen before the next input or timer: no task, request,
  // new component, scene switch, removal, animating component or asked-for frame is pending.
  // A button held still is idle: only its moves and its release change anything.
  bool idle() const;
  // Seconds until the next timer is due, or a negative number when there is none.
  double secondsToNextTimer() const;

  // Pointer, finger, wheel and key input (InputRouter.h).
  InputRouter& input() { return input_; }
  void pointerDown(Vec2 px) { input_.pointerDown(px); }
  void pointerMove(Vec2 px) { input_.pointerMove(px); }
  void pointerUp(Vec2 px) { input_.pointerUp(px); }
  void wheel(Vec2 px, float dy, Uint16 mods = KMOD_NONE) { input_.wheel(px, dy, mods); }
  void fingerDown(int64_t id, Vec2 px) { input_.fingerDown(id, px); }
  void fingerMove(int64_t id, Vec2 px) { input_.fingerMove(id, px); }
  void fingerUp(int64_t id, Vec2 px) { input_.fingerUp(id, px); }
  void key(SDL_Keycode k, Uint16 mods = KMOD_NONE) { input_.key(k, mods); }
  void textInput(const std::string& text) { input_.textInput(text); }
  Uint16 keyMods() const { return input_.keyMods(); }
  void setHeldMods(Uint16 mods) { input_.setHeldMods(mods); }
  void setKeyFocus(Component* c) { input_.setKeyFocus(c); }
  bool hasKeyFocus(const Component* c) const { return input_.hasKeyFocus(c); }
  bool typing() const { return input_.typing(); }
  Object* hitTest(Vec2 world) { return input_.hitTest(world); }

  // Draws the current scene into the output (the window shows it on present()).
  void render();
  void present() { window_->present(); }
  Status screenshot(const std::string& pngPath);

  Renderer& renderer() { return *renderer_; }
  SpriteCache& sprites() { return renderer_->sprites(); }
  HttpClient& http() { return http_; }
  Audio& audio() { return *audio_; }
  UrlOpener& urls() { return urls_; }
  // The system clipboard in a window or page; headless, a clipboard of the process alone.
  Clipboard& clipboard() { return clipboard_; }
  ShareSheet& shareSheet() { return *shareSheet_; }
  // Polled once a frame; a file dropped onto the window goes to it.
  AlbumPicker& albumPicker() { return *albumPicker_; }
  const DataDir& dataDir() const { return dataDir_; }
  Preferences& prefs() { return prefs_; }
  // Writes the preferences to their file; a failure is logged and kept as storageProblem().
  Status savePrefs();
  // The latest failure to create the data folder or to write the preferences ("" while there
  // was none), in words for the user (the log has the path and the system's reason): the app
  // shows it in its message panel.
  const std::string& storageProblem() const { return storageProblem_; }
  // Drops pictures that no image uses any more.
  void releaseUnusedAssets() { sprites().releaseUnused(); }
  Color clearColor{0.1f, 0.08f, 0.14f, 1};

  // Used by Component.
  void addTimer(Component* owner, float seconds, std::function<void()> fn);
  void addTask(Component* owner, Task task);
  void registerComponent(Component* c);
  void unregisterComponent(Component* c);
  size_t pendingTasks() const { return tasks_.size(); }
  size_t pendingTimers() const { return timers_.size(); }

 private:
  struct Timer {
    double due;
    uint64_t order;
    Component* owner;
    std::weak_ptr<void> life;
    std::function<void()> fn;
  };
  struct Running {
    Task::Handle handle;
    Component* owner;
    std::weak_ptr<void> life;
    uint64_t disables;  // the owner's hide count when the task began
  };
  friend class InputRouter;  // offers keys to the components in creation order
  friend class WindowLoop;   // runs the frames
  void drawFrame(float dt);  // one real-time frame: step, draw, show
  void startComponents();
  void runTimers();
  void runTasks();
  void endOfFrame();
  void destroyTree(std::unique_ptr<Object> obj);
  void buildScene(const std::string& name);
  bool ownerAlive(Component* owner, const std::weak_ptr<void>& life) const;
  void storageFailed(const std::string& why, const std::string& forUser);  // the log gets `why`, with its path

  EngineOptions options_;
  std::unique_ptr<WindowLoop> window_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Audio> audio_;
  HttpClient http_;
  UrlOpener urls_;
  Clipboard clipboard_;
  DataDir dataDir_;
  Preferences prefs_;
  std::string storageProblem_;
  std::unique_ptr<ShareSheet> shareSheet_;
  std::unique_ptr<AlbumPicker> albumPicker_;

  std::map<std::string, SceneBuilder> scenes_;
  std::string sceneName_, pendingScene_;
  std::unique_ptr<Object> root_;
  std::vector<Component*> components_;
  std::vector<Timer> timers_;
  std::vector<Running> tasks_;
  std::vector<std::pair<Handle<Component>, std::function<void()>>> leaving_;
  uint64_t timerOrder_ = 0;
  double time_ = 0;
  uint64_t frame_ = 0;
  double lastFrameMs_ = 0;
  uint64_t framesDrawn_ = 0;
  bool sceneChanged_ = true;  // a frame has yet to show the latest removal or scene switch
  bool frameWanted_ = false;  // requestFrame() since the last drawn frame
  bool quit_ = false;
  InputRouter input_{*this};
};
