// Guards against: the headless sheet showing a panel or losing a hand-over; `print share`
// printing something other than what was handed over; saving to Pictures overwriting an
// earlier copy or ignoring the XDG folder; a file URL carrying unescaped characters; a
// dropped non-picture or a drop with no pick pending completing a pick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/AppScreen.h"

namespace {

class ShareSheetTest : public lumitest::AppScreen {};

TEST_F(ShareSheetTest, HeadlessItRecordsAndShowsNothing) {
  engine().shareSheet().share("t1", "https://u/1", "/p/1.png");
  engine().shareSheet().share("t2", "https://u/2", "/p/2.png");
  EXPECT_EQ(engine().root().child("shareSheet"), nullptr);
  run("print share");
  Json j = Json::parse(printed());
  EXPECT_EQ(j["count"], 2);
  EXPECT_EQ(j["last"], (Json{{"text", "t2"}, {"url", "https://u/2"}, {"path", "/p/2.png"}}));
  EXPECT_EQ(j["shared"][0]["text"], "t1");
}

TEST_F(ShareSheetTest, SavingToPicturesNeverOverwrites) {
  const std::string pics = tmp.file("Pictures");
  setenv("XDG_PICTURES_DIR", pics.c_str(), 1);
  tmp.write("image.png", "png bytes");
  auto a = ShareSheet::saveToPictures(tmp.file("image.png"));
  auto b = ShareSheet::saveToPictures(tmp.file("image.png"));
  unsetenv("XDG_PICTURES_DIR");
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_NE(a.value(), b.value());
  EXPECT_EQ(std::filesystem::path(a.value()).parent_path(), std::filesystem::path(pics));
  EXPECT_EQ(tmp.read("Pictures/" + std::filesystem::path(b.value()).filename().string()), "png bytes");
}

TEST_F(ShareSheetTest, FileUrlsEscapeWhatAUrlCannotCarry) {
  const std::pair<std::string, std::string> cases[] = {{"/a/image.png", "file:///a/image.png"},
                                                       {"/my pics/#1%.png", "file:///my%20pics/%231%25.png"},
                                                       {"/\xC3\xA9.png", "file:///%C3%A9.png"}};
  for (auto& [path, url] : cases) EXPECT_EQ(ShareSheet::fileUrl(path), url);
}

TEST_F(ShareSheetTest, DropsAnswerOnlyAPendingPickWithAPicture) {
  int completed = 0;
  AlbumPicker& picker = engine().albumPicker();
  picker.setCompletion([&](const std::string&) { ++completed; });
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";  // what the picker checks
  tmp.write("x.png", png);
  tmp.write("fake.png", "bytes");
  tmp.write("x.sh", "echo no");
  picker.fileDropped(tmp.file("x.png"));  // nothing pending
  EXPECT_EQ(completed, 0);
  picker.open("Select Image", "albumImage");
  picker.fileDropped(tmp.file("x.sh"));
  picker.fileDropped(tmp.file("fake.png"));  // named like a picture, but is not one
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(picker.pending());
  picker.fileDropped(tmp.file("x.png"));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tmp.read("albumImage.png"), png);
}

}  // namespace
