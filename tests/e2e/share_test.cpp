// Guards against: the real app's share button not reaching the share sheet, handing over the
// wrong text or link, or a path that is not a PNG; `print share` missing; the album button and
// `pick-image` not putting a picture behind the design.
#include <gtest/gtest.h>

#include <fstream>

#include "AppRunner.h"

namespace {
bool isPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  return in && std::string(sig, 8) == "\x89PNG\r\n\x1a\n";
}
}  // namespace

TEST(Share, TheShareButtonHandsTheTextTheLinkAndAPngToTheSheet) {
  AppRunner app("share-button");
  auto r = app.run(
      "wait 0.2\ntap onStart\nwait 0.5\ncall obj_selectPanel.onNextBtn\ntap jewel_100000\n"
      "tap topBar/onShare2\nwait 0.2\nprint share\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 1u) << r.out;
  const Json& last = r.lines[0]["last"];
  EXPECT_EQ(r.lines[0]["count"], 1);
  EXPECT_EQ(last["text"], "#ルミトローブ #イラスト #Lumitrove");
  EXPECT_EQ(last["url"].get<std::string>().rfind("https://", 0), 0u) << last["url"];
  EXPECT_EQ(last["path"], (app.dataDir() / "image.png").string());
  EXPECT_TRUE(isPng(last["path"].get<std::string>()));
}

TEST(Share, APickedPictureGoesBehindTheDesign) {
  AppRunner app("share-album");
  // A picture the test writes: the screenshot of a first run.
  const std::string picture = (app.workDir() / "picked.png").string();
  auto first = app.run("wait 0.2\ntap onStart\nwait 0.5\nscreenshot " + picture + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(isPng(picture));
  auto r = app.run(
      "wait 0.2\ntap onStart\nwait 0.5\nprint visible m_obj_albumImg\ncall go_Main.OnPressShowPicker\n"
      "pick-image " +
      picture + "\nwait 0.1\nprint visible m_obj_albumImg\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u) << r.out;
  EXPECT_EQ(r.lines[0]["visible"], false);
  EXPECT_EQ(r.lines[1]["visible"], true);
}
