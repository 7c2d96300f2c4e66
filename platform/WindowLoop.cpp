#include "platform/WindowLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Engine.h"
#include "platform/FrameLoop.h"
#include "platform/Host.h"
#include "platform/WebSocket.h"
#include "platform/WindowPlace.h"

namespace {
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

}  // namespace

WindowLoop::WindowLoop(Engine& engine, const EngineOptions& options) : engine_(engine) {
  if (options.headless) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
      SDL_Log("cannot create the headless output surface: %s", SDL_GetError());
      std::exit(2);
    }
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  } else {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // A click-to-focus window manager hands the window its focus together with the click that
    // asked for it; without this SDL drops that click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    useRealVideoDrivers();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) noWindow(SDL_GetError());
    // Hidden until sized and placed, so the window manager maps it where it belongs.
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) noWindow(SDL_GetError());
    most_ = {options.width, options.height};
    // The browser's page sizes its canvas itself; only a desktop window is placed.
    placing_ = !options.sizeGiven && hostIsDesktop();
    if (placing_) place();
    SDL_ShowWindow(window_);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    SDL_Log("cannot create an SDL renderer: %s", SDL_GetError());
    std::exit(2);
  }
  // A frame or a close arriving on a socket ends an idle wait (SDL_PushEvent may be called on
  // any thread); headless, the engine's step waits for them itself.
  if (window_) {
    setWebSocketWake([] {
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    });
  }
}

namespace {
constexpr const char* kPlaceFile = "window.json";

FrameSize frameOf(SDL_Window* w) {
  FrameSize f;
  if (SDL_GetWindowBordersSize(w, &f.top, &f.left, &f.bottom, &f.right) != 0) f = {};
  return f;
}
}  // namespace

void WindowLoop::place() {
  std::vector<PlaceRect> areas;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
  }
  if (areas.empty()) return;
  const FrameSize frame = frameOf(window_);
  std::optional<PlaceRect> remembered;
  if (auto text = engine_.dataDir().readText(kPlaceFile)) remembered = parsePlace(text.value());
  PlaceRect r;
  if (remembered) {
    r = onScreen(*remembered, frame, areas);
  } else {
    const int display = std::clamp(SDL_GetWindowDisplayIndex(window_), 0, int(areas.size()) - 1);
    r = firstPlace(areas[size_t(display)], frame, most_.first, most_.second);
  }
  SDL_SetWindowSize(window_, r.w, r.h);
  SDL_SetWindowPosition(window_, r.x, r.y);
}

void WindowLoop::rememberPlace() const {
  if (!window_ || !hostIsDesktop() ||
      (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)))
    return;
  PlaceRect r;
  SDL_GetWindowPosition(window_, &r.x, &r.y);
  SDL_GetWindowSize(window_, &r.w, &r.h);
  if (Status saved = engine_.dataDir().writeText(kPlaceFile, placeText(r)); !saved)
    SDL_Log("cannot remember the window's place: %s", saved.error().c_str());
}

// The engine has dropped its Renderer, which draws through sdlRenderer_, by now.
WindowLoop::~WindowLoop() {
  if (window_) setWebSocketWake(nullptr);
  rememberPlace();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

void WindowLoop::present() {
  if (window_) SDL_RenderPresent(sdlRenderer_);
}

Vec2 WindowLoop::windowSize() const {
  if (!window_) return {float(engine_.renderer().outputWidth()), float(engine_.renderer().outputHeight())};
  int w = 1, h = 1;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 WindowLoop::windowPosition() const {
  int x = 0, y = 0;
  if (window_) SDL_GetWindowPosition(window_, &x, &y);
  return {float(x), float(y)};
}

Vec2 WindowLoop::uiToWindow(Vec2 ui) const {
  const Vec2 px = engine_.renderer().uiToPixels(ui);
  const Vec2 win = windowSize();
  return {px.x * win.x / float(std::max(1, engine_.renderer().outputWidth())),
          px.y * win.y / float(std::max(1, engine_.renderer().outputHeight()))};
}

void WindowLoop::resizeWindow(int width, int height) {
  if (window_) SDL_SetWindowSize(window_, width, height);
}

bool WindowLoop::runWindow(const std::function<bool()>& until) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kFrame = std::chrono::microseconds(16667);  // where vsync is not honoured
  constexpr auto kChooserPoll = std::chrono::milliseconds(100);
  auto last = Clock::now();
  bool waited = false;
  while (!engine_.quitRequested()) {
    if (until && until()) return true;
    // Nothing to show: sleep until input arrives or the next timer is due. A caller waiting for
    // a condition is woken at a frame's pace, so it sees the time pass.
    if (engine_.idle()) {
      const double next = engine_.secondsToNextTimer();  // from the last frame, which ran at `last`
      const auto due =
          last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, next)));
      auto wake = next < 0 ? Clock::now() + std::chrono::seconds(1) : due;
      if (until) wake = std::min(wake, Clock::now() + kFrame);
      // The desktop's chooser answers through a pipe, which SDL does not wait on: it is read
      // a few times a second meanwhile, and its answer gets a frame at once.
      AlbumPicker& chooser = engine_.albumPicker();
      if (chooser.choosing()) wake = std::min(wake, Clock::now() + kChooserPoll);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
      const bool input = SDL_WaitEventTimeout(nullptr, int(std::clamp<long long>(ms + 1, 1, 1000))) != 0;
      if (!input && chooser.choosing()) {
        chooser.poll();
        if (!chooser.choosing()) engine_.requestFrame();
      }
      if (!input && engine_.idle() && (next < 0 || Clock::now() < due)) continue;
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
    engine_.drawFrame(dt);
    hostAfterFrame(engine_);
    const auto spent = Clock::now() - now;
    if (spent < kFrame) std::this_thread::sleep_for(kFrame - spent);
  }
  engine_.leaving();
  return false;
}

void WindowLoop::runPage(std::function<void(float)> eachFrame) {
  lastTick_ = std::chrono::steady_clock::now();
  runFrameLoop([this, eachFrame = std::move(eachFrame), last = lastTick_]() mutable {
    const auto now = std::chrono::steady_clock::now();
    const float sincePageFrame = std::chrono::duration<float>(now - last).count();
    last = now;
    // Nothing to show and no input: the page's frame passes without drawing, as an idle
    // window sleeps (a phone's battery). Then the whole time passes, so timers keep their delays.
    const float elapsed = std::chrono::duration<float>(now - lastTick_).count();
    const double next = engine_.secondsToNextTimer();
    const bool skip = engine_.idle() && !SDL_PollEvent(nullptr) && (next < 0 || elapsed < next);
    if (!skip) {
      pollEvents();
      lastTick_ = now;
      engine_.drawFrame(pageWaited_ ? elapsed : std::min(0.1f, elapsed));
    }
    pageWaited_ = skip;
    if (eachFrame) eachFrame(sincePageFrame);
    hostAfterFrame(engine_);
    return !engine_.quitRequested();
  });
}

void WindowLoop::pollEvents() {
  InputRouter& in = engine_.input();
  Renderer& r = engine_.renderer();
  SDL_Event ev;
  // Window coordinates to output pixels: they differ on HiDPI screens.
  const Vec2 win = windowSize();
  const float sx = float(r.outputWidth()) / std::max(1.0f, win.x);
  const float sy = float(r.outputHeight()) / std::max(1.0f, win.y);
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        engine_.requestQuit();
        break;
      case SDL_MOUSEBUTTONDOWN:
        // While two fingers are down, the mouse SDL makes of the first one is not a pointer.
        if (ev.button.button == SDL_BUTTON_LEFT && !(ev.button.which == SDL_TOUCH_MOUSEID && in.fingersDown() > 1))
          in.pointerDown({ev.button.x * sx, ev.button.y * sy});
        break;
      case SDL_MOUSEMOTION:
        if (!(ev.motion.which == SDL_TOUCH_MOUSEID && in.fingersDown() > 1))
          in.pointerMove({ev.motion.x * sx, ev.motion.y * sy});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 at{ev.tfinger.x * float(r.outputWidth()), ev.tfinger.y * float(r.outputHeight())};
        const double when = ev.tfinger.timestamp / 1000.0;
        if (ev.type == SDL_FINGERDOWN) in.fingerDown(int64_t(ev.tfinger.fingerId), at, when);
        else if (ev.type == SDL_FINGERMOTION) in.fingerMove(int64_t(ev.tfinger.fingerId), at);
        else in.fingerUp(int64_t(ev.tfinger.fingerId), at, when);
        break;
      }
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) in.pointerUp({ev.button.x * sx, ev.button.y * sy});
        break;
      case SDL_MOUSEWHEEL: {
        int mx, my;
        SDL_GetMouseState(&mx, &my);
        in.wheel({mx * sx, my * sy}, ev.wheel.preciseY, Uint16(SDL_GetModState()));
        break;
      }
      case SDL_KEYDOWN:
        in.key(ev.key.keysym.sym, ev.key.keysym.mod);
        break;
      case SDL_TEXTINPUT:
        in.textInput(ev.text.text);
        break;
      case SDL_DROPFILE:
        if (ev.drop.file) {
          engine_.albumPicker().fileDropped(ev.drop.file);
          SDL_free(ev.drop.file);
        }
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) r.updateOutputSize();
        // The window manager tells the frame's size only once it has framed the window: then
        // the first size and place are made again with it.
        if (placing_ && frameOf(window_).top + frameOf(window_).bottom + frameOf(window_).left > 0) {
          placing_ = false;
          place();
        }
        break;
      default:
        break;
    }
  }
}
