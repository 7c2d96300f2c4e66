// Guards against: a page of designs read into the wrong record fields; page text and page
// buttons wrong for empty, single and two-page galleries; a sort change that keeps the old
// page; a failed, incomplete or oversized list reply that replaces the page shown or is taken
// for a success; the answer of a request sent before the gallery closed being shown.
#include "tests/app/gallery/GalleryFixture.h"

using namespace gallerytest;

namespace {
class Browser : public GalleryTest {};
}  // namespace

TEST_F(Browser, AListReplyFillsTheRecordsAndTheEntries) {
  // The first infoNo does not fit in 32 bits, so a narrowing read would change it. The two designs
  // also differ in jewels, likes and the liked flag, which exposes mixed-up entries.
  std::vector<saveItemInfo> page = {design(5'000'000'001, 2, 41, 0), design(7, 0, 0, 1)};
  openWith(2, page);
  obj_networkPanel& g = gallery();
  ASSERT_EQ(g.m_getswCnt, 2);
  EXPECT_EQ(g.m_ttlSWCnt, 2);
  EXPECT_EQ(g.m_saveItemInfoArr[0], page[0]) << "every field, the jewels and the zero tail of the array";
  EXPECT_EQ(g.m_saveItemInfoArr[1], page[1]);
  // The array keeps its full length even for a design without jewels; jitemCnt tells how many of
  // its elements count.
  EXPECT_EQ(g.m_saveItemInfoArr[1].structJewelArr.size(), 100u);
  EXPECT_EQ(entry(0).m_obj_tiaraPanel->m_listJewel.size(), 2u);
  EXPECT_TRUE(entry(1).m_obj_tiaraPanel->m_listJewel.empty());
  EXPECT_EQ(text("m_pref_networkPanel0/m_goodCnt"), "41");
  // The 9 comes from the sample record, as design() has no parameter for downloads.
  EXPECT_EQ(text("m_pref_networkPanel0/m_dlCnt"), "9");
  EXPECT_TRUE(visible("m_pref_networkPanel0/onGood"));
  EXPECT_FALSE(visible("m_pref_networkPanel1/onGood")) << "already liked";
  EXPECT_FALSE(visible("m_pref_networkPanel2"));
  EXPECT_FALSE(visible("m_obj_networkPanel/m_Indicator"));

  const Sent sent = server.sentTo(kList).back();
  ASSERT_EQ(sent.fields.size(), 6u);
  // The three envelope fields come first, then the list's own. Pages are numbered from 1.
  const char* order[] = {"uuid", "chkKey", "sendtime", "PAGEITEMCNT", "pageCnt", "selectMode"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(sent.fields[i].first, order[i]);
  EXPECT_EQ(sent.value("PAGEITEMCNT"), "6");
  EXPECT_EQ(sent.value("pageCnt"), "1");
  EXPECT_EQ(sent.value("selectMode"), "1");
}

TEST_F(Browser, PageTextAndPageButtons) {
  // With six designs to a page, 6 designs fill one page and a seventh opens a second. An empty
  // gallery shows no page text at all, rather than "1 / 0".
  struct Case {
    int64_t ttlCnt;
    int onPage;    // designs on the page
    bool goRight;  // then turn to the next page, answered with the rest
    const char* pageText;
    bool left, right;
  } cases[] = {
      {0, 0, false, "", false, false},
      {6, 6, false, "1 / 1", false, false},
      {7, 6, false, "1 / 2", false, true},
      {7, 6, true, "2 / 2", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ttlCnt) + (c.goRight ? " page 2" : " page 1"));
    // The cases share one panel, so it is closed and put back on page 1 to keep a case from
    // inheriting the page of the one before.
    gallery().hidePanl();
    gallery().m_pageCnt = 1;
    openWith(c.ttlCnt, designs(c.onPage));
    if (c.goRight) {
      // The seventh design is the one left over after six on page 1. Its answer replaces the first
      // page's before the tap asks for it.
      server.answer(kList, ScriptedServer::signedReply(listMembers(c.ttlCnt, designs(1, 7))));
      run("tap m_rightBtn\n");
      answered(kList, server.sentTo(kList).size() + 1);
      EXPECT_EQ(server.sentTo(kList).back().value("pageCnt"), "2");
      // Only one entry may remain: the other five of page 1 must not linger.
      EXPECT_TRUE(visible("m_pref_networkPanel0"));
      EXPECT_FALSE(visible("m_pref_networkPanel1"));
    }
    EXPECT_EQ(text("m_pageText"), c.pageText);
    EXPECT_EQ(visible("m_leftBtn"), c.left);
    EXPECT_EQ(visible("m_rightBtn"), c.right);
  }
}

TEST_F(Browser, ASortChangeOnPage3AsksForPage1OfTheNewMode) {
  openWith(30, designs(6));
  // Sets the page directly instead of turning to it, so the opening's request is the only one so
  // far and the sort change sends the second.
  gallery().m_pageCnt = 3;
  run("tap onMode3\n");
  answered(kList, 2);
  const Sent sent = server.sentTo(kList).back();
  EXPECT_EQ(sent.value("pageCnt"), "1");
  EXPECT_EQ(sent.value("selectMode"), "3");
  // 30 designs at six a page make 5 pages. The reply is still the one set by openWith.
  EXPECT_EQ(text("m_pageText"), "1 / 5");
}

TEST_F(Browser, AnUnusableReplyShowsTheFailureAndKeepsThePage) {
  // Builds a record whose count is out of range. The array grows along with a positive count, so
  // the reply for 101 jewels is complete and the count, one above the 100 a record holds, is its
  // only flaw.
  auto withJewels = [](int32_t n) {
    saveItemInfo r = design(3, 0);
    r.jitemCnt = n;
    if (n > 0) r.structJewelArr.resize(size_t(n));
    return r;
  };
  const std::string good = listMembers(1, {design(3, 1)});
  // Except for the last, each reply is signed correctly, so it is the content that must be
  // refused. Cutting 11 characters removes exactly the leading ttlCnt member with its comma, and
  // getCnt 7 is one more than a page holds.
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"errorstatus 1", ScriptedServer::signedReply(good, 1'700'000'100, 1)},
      {"no ttlCnt", ScriptedServer::signedReply(listMembers(1, {design(3, 1)}).substr(11))},
      {"a jewel key missing", ScriptedServer::signedReply([&] {
         // The member's text is built from the same sample design, so the search finds it. Its
         // comma goes too, which keeps the rest valid JSON.
         std::string s = good;
         const std::string member = "\"jw0posY0\":" + std::to_string(design(3, 1).structJewelArr[0].posY) + ",";
         s.erase(s.find(member), member.size());
         return s;
       }())},
      {"text for a number", ScriptedServer::signedReply("\"ttlCnt\":\"1\"," + good.substr(good.find("\"getCnt\"")))},
      {"getCnt 7", ScriptedServer::signedReply(listMembers(7, designs(7)))},
      {"jitemCnt 101", ScriptedServer::signedReply(listMembers(1, {withJewels(101)}))},
      {"jitemCnt -1", ScriptedServer::signedReply(listMembers(1, {withJewels(-1)}))},
      {"not JSON", "<html>busy</html>"},
  };
  // Numbered from 100, apart from the designs in the bad replies (1 to 7), so a record that was
  // overwritten shows.
  const std::vector<saveItemInfo> shown = designs(4, 100);
  openWith(4, shown);
  ASSERT_EQ(gallery().m_getswCnt, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes the message of the case before, which would otherwise satisfy the check below.
    run("call m_obj_msgPanel.hidePanl\n");
    server.answer(kList, c.reply);
    // The same sort button is used for each case: pressing it again must send a new request even
    // though its mode is already chosen.
    run("tap onMode2\n");
    answered(kList, server.sentTo(kList).size() + 1);
    EXPECT_EQ(message(), "Failure to\nconnect to servers");
    EXPECT_EQ(gallery().m_getswCnt, 4);
    EXPECT_EQ(gallery().m_ttlPageCnt, 1);
    EXPECT_EQ(gallery().m_saveItemInfoArr[3], shown[3]);
    EXPECT_FALSE(visible("m_pref_networkPanel0")) << "the entries stay hidden";
    EXPECT_EQ(text("m_pageText"), "1 / 1") << "the page text stays";
    EXPECT_FALSE(visible("m_obj_networkPanel/m_Indicator"));
  }
}

TEST_F(Browser, TheAnswerOfARequestOutWhenTheGalleryClosesIsNeverShown) {
  server.answer(kList, ScriptedServer::signedReply(listMembers(3, designs(3))));
  server.hold();
  run("call go_Main.onNetwork\n");
  // The gallery may close only after the server has the request; the held answer then surely comes
  // in afterwards.
  until([&] { return server.sentTo(kList).size() == 1; }, "the list request");
  run("call obj_networkPanel.hidePanl\n");  // the indicator takes taps meanwhile
  server.release();
  until([&] { return !engine().http().busy(); }, "the answer");
  // Leaves a few frames in which a late answer would show up, had it been accepted.
  step(3);
  // The held reply carried three designs, so anything but 0 means it was read into the closed
  // gallery.
  EXPECT_EQ(gallery().m_getswCnt, 0);
  EXPECT_EQ(message(), "<closed>");
  EXPECT_FALSE(visible("m_obj_networkPanel"));

  // The next opening starts a request of its own.
  openWith(3, designs(3));
  EXPECT_EQ(gallery().m_getswCnt, 3);
  EXPECT_TRUE(visible("m_pref_networkPanel2"));
}
