#pragma once
// Text drawing through a chain of fonts: a Latin face (regular or bold) first, then a Japanese
// one. Each character is drawn with the first font of the chain that has a glyph for it, so
// "#" and Latin letters stay in the Latin face inside a Japanese text. Lines break at "\n" and
// wrap at spaces, or between two wide (CJK) characters, to fit a width.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class FontChain {
 public:
  enum class Align { Left, Center, Right };
  FontChain();
  ~FontChain();
  FontChain(const FontChain&) = delete;
  FontChain& operator=(const FontChain&) = delete;

  // White text on a transparent surface (caller frees), or nullptr when nothing can be drawn.
  SDL_Surface* render(const std::string& utf8, int pixelSize, bool bold, int wrapWidth, Align align);
  // The characters of `utf8` that no font of the chain has (control characters aside).
  std::vector<char32_t> missingGlyphs(const std::string& utf8, bool bold = false);
  // The font files of the chain, regular first, for packaging and checks.
  static std::vector<std::string> files();

 private:
  struct Run {
    int face;
    std::string text;
  };
  TTF_Font* open(int pixelSize, int face);
  int faceFor(char32_t cp, bool bold, int pixelSize);
  int width(const std::vector<Run>& runs, int pixelSize);
  SDL_Surface* renderLine(const std::vector<Run>& runs, int pixelSize, int lineHeight, int ascent);

  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // by size and face; nullptr cached too
};
