#include "platform/Host.h"

#include <SDL2/SDL.h>
#include <emscripten.h>

#include "platform/Engine.h"
#include "platform/ScriptPlayer.h"

// The browser page (web/shell/index.html) provides Module.lumitrove: share(), pickPicture(),
// persist(), ready(), showKeyboard() and linkFollowed(). The calls below hand it what the app has; the page
// answers through the exported lumi_* functions.
namespace {
uint64_t g_persisted = 0;
bool g_readySent = false;
bool g_keyboardShown = false;
}  // namespace

bool hostIsDesktop() { return false; }

void attachHost(Engine& engine) {
  g_persisted = DataDir::changes();
  engine.shareSheet().onShared = [](const ShareSheet::Shared& s) {
    EM_ASM({ Module.lumitrove.share(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2)); }, s.pngPath.c_str(),
           s.text.c_str(), s.url.c_str());
  };
  engine.albumPicker().onOpen = [](const std::string& title) {
    EM_ASM({ Module.lumitrove.pickPicture(UTF8ToString($0)); }, title.c_str());
  };
}

void hostAfterFrame(Engine& engine) {
  if (DataDir::changes() != g_persisted) {
    g_persisted = DataDir::changes();
    EM_ASM({ Module.lumitrove.persist(); });
  }
  if (engine.typing() != g_keyboardShown) {
    g_keyboardShown = engine.typing();
    EM_ASM({ Module.lumitrove.showKeyboard($0); }, g_keyboardShown);
  }
  if (!g_readySent) {
    g_readySent = true;
    EM_ASM({ Module.lumitrove.ready(); });
  }
}

void hostLinkFollowed() {
  EM_ASM({ Module.lumitrove.linkFollowed(); });
}

namespace {
// What the page hands over between frames changes the scene outside a frame: an event makes
// sure the next page frame is drawn even when the engine was idle.
void wake() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}
}  // namespace

extern "C" {
// A picture chosen in the page's file input, written into the in-memory file system.
EMSCRIPTEN_KEEPALIVE void lumi_picture_chosen(const char* path) {
  if (!Engine::exists()) return;
  Engine::current().albumPicker().fileDropped(path);
  wake();
}
// Text typed on the on-screen keyboard.
EMSCRIPTEN_KEEPALIVE void lumi_text_input(const char* text) {
  if (!Engine::exists()) return;
  Engine::current().textInput(text);
  wake();
}
// The page is hidden or left (visibilitychange to hidden, pagehide): what must not be lost is
// written now, and the page stores the data directory right after.
EMSCRIPTEN_KEEPALIVE void lumi_leaving() {
  if (!Engine::exists()) return;
  Engine::current().leaving();
  g_persisted = DataDir::changes();
}
// Automation: lines of the script language, played in real time (ScriptPlayer).
EMSCRIPTEN_KEEPALIVE void lumi_script(const char* text) {
  if (ScriptPlayer* p = ScriptPlayer::current()) p->queue(text);
  wake();
}
}
