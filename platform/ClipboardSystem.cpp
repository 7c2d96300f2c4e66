#include <SDL2/SDL.h>

#include "platform/Clipboard.h"

// The desktop: SDL hands the text to the window system's clipboard and answers at once.
void Clipboard::writeSystem(int id, const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0)
    answered(id, Error{std::string("cannot use the clipboard: ") + SDL_GetError()});
  else answered(id, Status::success());
}
