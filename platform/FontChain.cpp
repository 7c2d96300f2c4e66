/*
 * Turns UTF-8 text into one white-on-transparent SDL surface, mixing fonts within a line. Text is
 * decoded into code points, split into lines, and each line grouped into runs of neighbouring
 * characters that share a face; runs are then measured, drawn onto line surfaces and stacked into
 * the result. Fonts are opened on first use and kept in a cache shared by measuring and drawing,
 * so both see the same metrics. The cache owns the fonts and closes them in the destructor, so no
 * caller may close one.
 */
#include "platform/FontChain.h"

#include <algorithm>

namespace {
// Face 0 regular Latin, 1 bold Latin, 2 Japanese.
const char* const kFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                              "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"};
constexpr int kJapanese = 2;

// The code points of UTF-8 text with their byte ranges; a malformed byte counts as U+FFFD.
struct Cp {
  char32_t cp;
  size_t at, len;
};
std::vector<Cp> decode(const std::string& s) {
  std::vector<Cp> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut short by the end of the text also lands here; moving on by one byte lets the
    // next byte be judged by itself.
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back({0xFFFD, i, 1});
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits, and each continuation byte adds six more: E3 81
    // 82 gives 3, then 0xC1, then 0x3042.
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    out.push_back({cp, i, size_t(n)});
    i += size_t(n);
  }
  return out;
}
bool wide(char32_t cp) { return cp >= 0x2E80; }
}  // namespace

FontChain::FontChain() {
  if (!TTF_WasInit()) TTF_Init();
}

FontChain::~FontChain() {
  for (auto& [_, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

std::vector<std::string> FontChain::files() { return {std::begin(kFiles), std::end(kFiles)}; }

TTF_Font* FontChain::open(int pixelSize, int face) {
  // Clamped before the key is built, so sizes 1 and 4 share one cache entry.
  pixelSize = std::clamp(pixelSize, 4, 400);
  auto key = std::make_pair(pixelSize, face);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(kFiles[face], pixelSize);
  fonts_[key] = f;
  return f;
}

// Falls back to the Latin face when no face has the glyph, so a returned face is no proof of one;
// missingGlyphs() therefore checks again.
int FontChain::faceFor(char32_t cp, bool bold, int pixelSize) {
  const int latin = bold ? 1 : 0;
  if (cp < 0x80) return latin;
  for (int face : {latin, kJapanese})
    if (TTF_Font* f = open(pixelSize, face); f && TTF_GlyphIsProvided32(f, Uint32(cp))) return face;
  return latin;
}

std::vector<char32_t> FontChain::missingGlyphs(const std::string& utf8, bool bold) {
  std::vector<char32_t> out;
  for (const Cp& c : decode(utf8)) {
    if (c.cp < 0x20) continue;
    const int face = faceFor(c.cp, bold, 32);
    TTF_Font* f = open(32, face);
    if (!f || !TTF_GlyphIsProvided32(f, Uint32(c.cp))) out.push_back(c.cp);
  }
  return out;
}

int FontChain::width(const std::vector<Run>& runs, int pixelSize) {
  int w = 0;
  for (const Run& r : runs) {
    int rw = 0, rh = 0;
    if (TTF_Font* f = open(pixelSize, r.face); f && TTF_SizeUTF8(f, r.text.c_str(), &rw, &rh) == 0) w += rw;
  }
  return w;
}

SDL_Surface* FontChain::renderLine(const std::vector<Run>& runs, int pixelSize, int lineHeight, int ascent) {
  const int w = std::max(1, width(runs, pixelSize));
  SDL_Surface* line = SDL_CreateRGBSurfaceWithFormat(0, w, lineHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!line) return nullptr;
  SDL_FillRect(line, nullptr, SDL_MapRGBA(line->format, 255, 255, 255, 0));
  int x = 0;
  for (const Run& r : runs) {
    TTF_Font* f = open(pixelSize, r.face);
    if (!f || r.text.empty()) continue;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, r.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);          // copy the glyphs' alpha as it is
    SDL_Rect at{x, ascent - TTF_FontAscent(f), s->w, s->h};  // on one baseline
    SDL_BlitSurface(s, nullptr, line, &at);
    x += s->w;
    SDL_FreeSurface(s);
  }
  return line;
}

SDL_Surface* FontChain::render(const std::string& utf8, int pixelSize, bool bold, int wrapWidth, Align align) {
  pixelSize = std::clamp(pixelSize, 4, 400);
  const std::vector<Cp> cps = decode(utf8);
  // Split into lines, wrapping greedily at the last break opportunity that fits.
  std::vector<std::vector<Run>> lines;
  auto runsOf = [&](size_t from, size_t to) {
    std::vector<Run> runs;
    for (size_t i = from; i < to; ++i) {
      const int face = faceFor(cps[i].cp, bold, pixelSize);
      if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
      runs.back().text += utf8.substr(cps[i].at, cps[i].len);
    }
    return runs;
  };
  size_t start = 0;
  // The `<=` gives empty text, or text ending in a newline, one last empty line.
  while (start <= cps.size()) {
    size_t end = start;
    while (end < cps.size() && cps[end].cp != '\n') ++end;
    // Within [start, end): break at the last opportunity before the line grows too wide.
    size_t lineStart = start, lastBreak = start;
    for (size_t i = start; i < end; ++i) {
      const bool opportunity = cps[i].cp == ' ' || (i > lineStart && (wide(cps[i].cp) || wide(cps[i - 1].cp)));
      if (opportunity && i > lineStart) lastBreak = i;
      // Without a break opportunity a long word stays whole and may exceed wrapWidth. With room
      // for four characters, "ab cd" grows too wide at 'd', so "ab" is pushed, the space is
      // dropped and the next line starts at 'c'.
      if (lastBreak > lineStart && width(runsOf(lineStart, i + 1), pixelSize) > wrapWidth) {
        lines.push_back(runsOf(lineStart, lastBreak));
        lineStart = cps[lastBreak].cp == ' ' ? lastBreak + 1 : lastBreak;
        lastBreak = lineStart;
        i = lineStart - 1;  // measure again from the new line's start (the loop's ++i brings it back)
      }
    }
    lines.push_back(runsOf(lineStart, end));
    if (end >= cps.size()) break;
    start = end + 1;
  }
  // Line metrics over the faces in use.
  int ascent = 0, descent = 0, skip = 0;
  // Taken over every line, so lines in different faces still share one height and baseline offset.
  for (const auto& l : lines)
    for (const Run& r : l)
      if (TTF_Font* f = open(pixelSize, r.face)) {
        ascent = std::max(ascent, TTF_FontAscent(f));
        // SDL_ttf reports descent as a negative number, hence the sign change.
        descent = std::max(descent, -TTF_FontDescent(f));
        skip = std::max(skip, TTF_FontLineSkip(f));
      }
  // Reached when no run supplied metrics, as with empty text; the Latin face then sets the height.
  if (ascent == 0) {
    if (TTF_Font* f = open(pixelSize, bold ? 1 : 0))
      ascent = TTF_FontAscent(f), descent = -TTF_FontDescent(f), skip = TTF_FontLineSkip(f);
    else return nullptr;
  }
  const int lineHeight = std::max(ascent + descent, 1);
  std::vector<SDL_Surface*> drawn;
  int w = 1;
  for (const auto& l : lines) {
    drawn.push_back(renderLine(l, pixelSize, lineHeight, ascent));
    if (drawn.back()) w = std::max(w, drawn.back()->w);
  }
  // The last line adds only its own height: ascent 30, descent 8 and skip 40 over three lines give
  // 38 + 2 * 40 = 118.
  const int h = lineHeight + std::max(0, int(lines.size()) - 1) * std::max(skip, lineHeight);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
  int y = 0;
  for (SDL_Surface* s : drawn) {
    if (s && out) {
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      // Alignment is relative to the widest drawn line, not to wrapWidth.
      const int x = align == Align::Left ? 0 : align == Align::Right ? w - s->w : (w - s->w) / 2;
      SDL_Rect at{x, y, s->w, s->h};
      SDL_BlitSurface(s, nullptr, out, &at);
    }
    // Line surfaces are freed even when the output surface could not be created.
    if (s) SDL_FreeSurface(s);
    y += std::max(skip, lineHeight);
  }
  return out;
}
