// Guards against: characters drawn as empty boxes because the whole text went to one font
// (Latin letters and "#" in a Japanese text, or Japanese in a Latin one); wrapped lines wider
// than their box, or Japanese text that cannot wrap because it has no spaces.
#include <gtest/gtest.h>

#include "platform/FontChain.h"

TEST(FontChain, EveryCharacterOfMixedTextHasAGlyphAndOnlyUnknownOnesAreMissing) {
  FontChain chain;
  for (const char* text : {"#ヴォルミカ #イラスト #Lumitrove", "#ルミトローブ #イラスト #Lumitrove",
                           "Tap here 0-9 %&!?", "ティアラ / 100"})
    EXPECT_TRUE(chain.missingGlyphs(text).empty()) << text;
  EXPECT_EQ(chain.missingGlyphs("a\xee\x80\x80"
                                "b"),
            std::vector<char32_t>{0xE000});
}

TEST(FontChain, WrappedLinesFitTheirWidthInLatinAndInJapanese) {
  FontChain chain;
  struct Case {
    const char* text;
    int wrap;
  } cases[] = {{"Please wait until the next upload can be sent", 160},
               {"ヴォルミカのイラストをみんなにシェアしよう", 160},
               {"#ヴォルミカ #イラスト #Lumitrove", 200}};
  for (const Case& c : cases) {
    SDL_Surface* one = chain.render(c.text, 24, false, 100000, FontChain::Align::Left);
    SDL_Surface* wrapped = chain.render(c.text, 24, false, c.wrap, FontChain::Align::Center);
    ASSERT_TRUE(one && wrapped) << c.text;
    EXPECT_GT(one->w, c.wrap) << c.text;
    EXPECT_LE(wrapped->w, c.wrap) << c.text;
    EXPECT_GE(wrapped->h, 2 * one->h) << c.text << ": more than one line";
    SDL_FreeSurface(one);
    SDL_FreeSurface(wrapped);
  }
}

// The alpha of each column, summed: the same glyph drawn lower or higher gives the same sums.
std::vector<int> columns(SDL_Surface* s, int count) {
  std::vector<int> out(size_t(count), 0);
  SDL_Surface* a = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < count && x < a->w; ++x)
      out[size_t(x)] += static_cast<const Uint32*>(a->pixels)[y * (a->pitch / 4) + x] >> 24;
  SDL_FreeSurface(a);
  return out;
}

TEST(FontChain, AHashInAJapaneseTextIsDrawnWithTheLatinFace) {
  FontChain chain;
  SDL_Surface* hash = chain.render("#", 40, false, 1000, FontChain::Align::Left);
  SDL_Surface* mixed = chain.render("#ヴ", 40, false, 1000, FontChain::Align::Left);
  ASSERT_TRUE(hash && mixed);
  EXPECT_EQ(columns(mixed, hash->w), columns(hash, hash->w));
  SDL_FreeSurface(hash);
  SDL_FreeSurface(mixed);
}
