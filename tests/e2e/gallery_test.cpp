// Guards against: an upload the real server refuses or stores wrongly, a gallery that cannot
// read the real server's list, a like or download the server does not count, and a downloaded
// design that differs from the one posted (base, jewel parts, places, sizes, turns, colours);
// a like button offered on one's own design, whose like the server would not count.
#include <gtest/gtest.h>

#include <cmath>

#include "AppRunner.h"
#include "ServerProcess.h"

namespace {

// Returns the first printed line that holds the key, or null when none does, so callers assert
// before they dereference. The pointer refers into r.lines and is good only while that AppRun
// lives.
const Json* find(const AppRun& r, const char* key) {
  for (const Json& j : r.lines)
    if (j.contains(key)) return &j;
  return nullptr;
}

// Keeps the order of printing, which the test relies on: pages[0] is the gallery before the like
// and the download, pages[1] after both.
std::vector<const Json*> all(const AppRun& r, const char* key) {
  std::vector<const Json*> out;
  for (const Json& j : r.lines)
    if (j.contains(key)) out.push_back(&j);
  return out;
}

// Equal up to the fixed point's step, through which every value travelled.
void expectClose(const Json& a, const Json& b, const std::string& where) {
  if (a.is_number() && b.is_number()) {
    // The tolerance is two steps of 1/100000, so a value may be a step off after its conversions
    // without failing.
    EXPECT_NEAR(a.get<double>(), b.get<double>(), 2e-5) << where;
  } else if (a.is_array() && b.is_array()) {
    ASSERT_EQ(a.size(), b.size()) << where;
    // Nested arrays are walked with the index added to the label, so a failure in a position reads
    // like "jewel 0 pos[1]".
    for (size_t i = 0; i < a.size(); ++i) expectClose(a[i], b[i], where + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(a, b) << where;
  }
}

}  // namespace

TEST(Gallery, ADesignPostedOnOneDeviceIsLikedAndDownloadedOnAnother) {
  AppRunner poster("gallery-poster");
  AppRunner viewer("gallery-viewer");
  ServerProcess server(poster.workDir());
  ASSERT_TRUE(server.accepting()) << "lumitrove-server did not start";
  const std::string url = "--server " + server.url();

  auto posted = poster.run(
      "wait 0.5\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\n"
      "tap jewel_100000\ndrag jewel_slot0 180 -90\ncall m_obj_tiaraPanel.onzoomBtn\ncall m_obj_tiaraPanel.onLRoBtn\n"
      "tap jewel_100007\ncall m_obj_tiaraPanel.onupBtn\n"
      "print model\ncall go_Main.onNetworkUpload\ntap m_obj_sharePanel/onShare\nwait 2.5\n"
      "print text m_obj_msgPanel/m_expText\n",
      url);
  ASSERT_EQ(posted.exitCode, 0) << posted.err;
  const Json* design = find(posted, "jewels");
  const Json* outcome = find(posted, "text");
  ASSERT_TRUE(design && outcome) << posted.out;
  ASSERT_EQ((*outcome)["text"], "share success");
  ASSERT_EQ((*design)["jewels"].size(), 2u);

  auto viewed = viewer.run(
      "wait 0.5\ntap onStart\nwait 0.3\ncall go_Main.onNetwork\nwait 1.5\nprint gallery\n"
      "print text m_pref_networkPanel0/m_goodCnt\ntap m_pref_networkPanel0/onGood\nwait 1.5\n"
      "tap m_pref_networkPanel0/onSelectSW\ntap m_obj_networkPanel/selectItem2\nwait 1.5\n"
      "print model\nprint visible m_swBackWord2\nprint visible m_obj_networkPanel\n"
      "call go_Main.onNetwork\nwait 1.5\nprint gallery\n",
      url);
  ASSERT_EQ(viewed.exitCode, 0) << viewed.err;
  const auto pages = all(viewed, "items");
  ASSERT_EQ(pages.size(), 2u) << viewed.out;
  const Json& first = *pages[0];
  ASSERT_EQ(first["ttlSWCnt"], 1);
  ASSERT_EQ(first["items"].size(), 1u);
  EXPECT_EQ(first["items"][0]["goodCnt"], 0);
  EXPECT_EQ(first["items"][0]["chkGood"], 0);
  EXPECT_EQ(first["items"][0]["dlcnt"], 0);
  EXPECT_EQ(first["items"][0]["jitemCnt"], 2);
  const Json* likeText = find(viewed, "text");
  ASSERT_TRUE(likeText);
  EXPECT_EQ((*likeText)["text"], "0");

  const Json* loaded = find(viewed, "jewels");
  ASSERT_TRUE(loaded) << viewed.out;
  for (const char* key : {"baseID", "basecolorType"}) EXPECT_EQ((*loaded)[key], (*design)[key]) << key;
  for (const char* key : {"baseColor1", "baseColor2", "baseColor3"}) {
    Json a = (*loaded)[key], b = (*design)[key];
    a.erase(3);  // alpha is not carried
    b.erase(3);
    expectClose(a, b, key);
  }
  ASSERT_EQ((*loaded)["jewels"].size(), 2u);
  for (size_t j = 0; j < 2; ++j)
    for (const char* key : {"itemID", "itemColortype", "scale", "pos", "rotate"})
      expectClose((*loaded)["jewels"][j][key], (*design)["jewels"][j][key], "jewel " + std::to_string(j) + " " + key);

  const auto shown = all(viewed, "visible");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ((*shown[0])["visible"], true) << "preview mode, gallery variant";
  EXPECT_EQ((*shown[1])["visible"], false) << "the gallery closed";

  const Json& again = *pages[1];
  ASSERT_EQ(again["items"].size(), 1u);
  EXPECT_EQ(again["items"][0]["goodCnt"], 1);
  EXPECT_EQ(again["items"][0]["chkGood"], 1);
  EXPECT_EQ(again["items"][0]["dlcnt"], 1);

  // The poster's own design offers no like (the server would not count it), and shows the
  // other device's like.
  auto own = poster.run(
      "wait 0.5\ntap onStart\nwait 0.3\ncall go_Main.onNetwork\nwait 1.5\nprint gallery\n"
      "print visible m_pref_networkPanel0/onGood\nprint text m_pref_networkPanel0/m_goodCnt\n",
      url);
  ASSERT_EQ(own.exitCode, 0) << own.err;
  const auto ownPages = all(own, "items");
  ASSERT_EQ(ownPages.size(), 1u) << own.out;
  EXPECT_EQ((*ownPages[0])["items"][0]["chkGood"], 1);
  const Json* likeButton = find(own, "visible");
  ASSERT_TRUE(likeButton) << own.out;
  EXPECT_EQ((*likeButton)["visible"], false) << "one's own design offers a like";
  const Json* count = find(own, "text");
  ASSERT_TRUE(count) << own.out;
  EXPECT_EQ((*count)["text"], "1");
}
