#include <SDL2/SDL.h>
#include <emscripten.h>

#include "platform/Clipboard.h"
#include "platform/Engine.h"

// The page's clipboard: navigator.clipboard.writeText where the browser allows it, else a
// hidden text area selected and copied with execCommand, which older browsers and pages
// outside a secure context still allow. The answer comes back through lumi_clipboard_done.
EM_JS(void, lumi_write_clipboard, (int id, const char* textPtr), {
  const text = UTF8ToString(textPtr);
  const done = (ok, why) => Module.ccall("lumi_clipboard_done", null, ["number", "number", "string"], [id, ok ? 1 : 0, why]);
  const fallback = (why) => {
    let ok = false;
    const area = document.createElement("textarea");
    area.value = text;
    area.setAttribute("readonly", "");
    area.style.position = "fixed";
    area.style.opacity = "0";
    document.body.appendChild(area);
    area.focus();
    area.select();
    try { ok = document.execCommand("copy"); } catch (e) { why = String(e); }
    area.remove();
    const canvas = document.getElementById("canvas");
    if (canvas) canvas.focus();
    done(ok, ok ? "" : (why || "the browser refused the copy"));
  };
  if (navigator.clipboard && navigator.clipboard.writeText)
    navigator.clipboard.writeText(text).then(() => done(true, ""), (e) => fallback(String(e && e.message || e)));
  else
    fallback("");
});

void Clipboard::writeSystem(int id, const std::string& text) { lumi_write_clipboard(id, text.c_str()); }

extern "C" {
EMSCRIPTEN_KEEPALIVE void lumi_clipboard_done(int id, int ok, const char* why) {
  if (!Engine::exists()) return;
  Engine::current().clipboard().answered(
      id, ok ? Status::success() : Status(Error{std::string("cannot use the clipboard: ") + (why ? why : "")}));
  // The answer arrives between frames: make sure the next page frame is drawn.
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}
}
