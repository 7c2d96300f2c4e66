// Guards against: a text the app can show with a character that no font of the chain draws (an
// empty box on screen): every text of both screens, shown or hidden, every string the app's
// code can put on screen, and the catalogue's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app_test_support.h"
#include "platform/Text.h"

namespace {

class Texts : public lumitest::AppScreen {};

void collectTexts(Object& o, std::set<std::string>& out) {
  for (auto* t : o.getAll<Text>()) out.insert(t->text());
  for (auto& c : o.children()) collectTexts(*c, out);
}

TEST_F(Texts, EveryTextTheAppCanShowHasAGlyphForEachCharacter) {
  std::set<std::string> texts;
  collectTexts(engine_->root(), texts);
  options().scene = "S_Start";  // and the title screen
  start();
  collectTexts(engine_->root(), texts);
  // String literals of the code that builds and fills the screens.
  const std::filesystem::path root = LUMITROVE_SOURCE_DIR;
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (const char* dir : {"app", "common/panels", "common/util", "editor", "storage", "gallery", "share", "platform"})
    for (auto& f : std::filesystem::directory_iterator(root / dir)) {
      if (f.path().extension() != ".cpp") continue;
      std::ifstream in(f.path());
      std::stringstream ss;
      ss << in.rdbuf();
      const std::string src = ss.str();
      for (std::sregex_iterator it(src.begin(), src.end(), literal), end; it != end; ++it) texts.insert((*it)[1]);
    }
  std::ifstream cat(root / "assets/catalogue.json");
  std::stringstream cs;
  cs << cat.rdbuf();
  for (auto& kind : Json::parse(cs.str()))
    for (auto& item : kind)
      if (item.contains("name")) texts.insert(item["name"].get<std::string>());
  ASSERT_GT(texts.size(), 200u);
  FontChain& chain = engine_->renderer().fonts();
  for (const std::string& t : texts)
    for (bool bold : {false, true}) EXPECT_TRUE(chain.missingGlyphs(t, bold).empty()) << "\"" << t << "\"";
}

}  // namespace
