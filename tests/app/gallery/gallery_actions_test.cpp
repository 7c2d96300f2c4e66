// Guards against: a like that is not shown at once, that changes the record, that sends the
// design number cut to 32 bits or other fields, or that reports its failure; a cancelled report
// that is sent anyway; a download that does not take the design into the editor and preview,
// counts the download twice or not at all, or leaves the gallery open; a followed link's design
// taken from a reply that holds none, another design or more than one, or from a failed one;
// its confirmation shown over the list, a no that changes the design or leaves the gallery open,
// a yes that counts other than one download, or a gallery opened later that still hides its list;
// a link lost to a registration answer that the title screen dropped.
#include "app/go_Main.h"
#include "editor/util_ItemInfo.h"
#include "storage/DesignRecord.h"
#include "tests/app/gallery/GalleryFixture.h"

using namespace gallerytest;

namespace {
class Actions : public GalleryTest {};

void expectOnlyInfoNo(const Sent& s, const std::string& infoNo) {
  ASSERT_EQ(s.fields.size(), 4u);
  EXPECT_EQ(s.fields[0].first, "uuid");
  EXPECT_EQ(s.fields[1].first, "chkKey");
  EXPECT_EQ(s.fields[2].first, "sendtime");
  EXPECT_EQ(s.fields[3].first, "infoNo");
  EXPECT_EQ(s.fields[3].second, infoNo);
}
}  // namespace

TEST_F(Actions, ALikeShowsAtOnceSendsTheWholeNumberAndFailsSilently) {
  struct Case {
    int64_t infoNo;
    std::string reply;
  } cases[] = {
      {5'000'000'000, ScriptedServer::signedReply("")},
      {42, ScriptedServer::signedReply("", 1'700'000'100, 1)},
      {9'000'000'000'000'000'000, "not json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infoNo);
    gallery().hidePanl();
    openWith(1, {design(c.infoNo, 1, 41, 0)});
    server.answer(kGood, c.reply);
    run("tap m_pref_networkPanel0/onGood\n");
    EXPECT_EQ(text("m_pref_networkPanel0/m_goodCnt"), "42") << "at once";
    EXPECT_FALSE(visible("m_pref_networkPanel0/onGood"));
    EXPECT_EQ(entry(0).m_saveItemInfo.goodCnt, 41) << "the record keeps its count";
    const size_t before = server.sentTo(kGood).size();
    answered(kGood, before + 1);
    expectOnlyInfoNo(server.sentTo(kGood).back(), std::to_string(c.infoNo));
    EXPECT_EQ(text("m_pref_networkPanel0/m_goodCnt"), "42");
    EXPECT_EQ(message(), "<closed>");
    EXPECT_FALSE(visible("m_obj_networkPanel/m_Indicator"));
  }
}

TEST_F(Actions, ACancelledReportSendsNothingAndAConfirmedOneClosesTheQuestion) {
  openWith(2, {design(11, 0), design(12, 0)});
  run("tap m_pref_networkPanel1/onTuuhou\n");
  EXPECT_TRUE(visible("m_tuuhouKakuninnPanel"));
  run("tap closeTuuhou\nwait 1\n");
  EXPECT_FALSE(visible("m_tuuhouKakuninnPanel"));
  EXPECT_TRUE(server.sentTo(kTuuhou).empty());

  server.answer(kTuuhou, ScriptedServer::signedReply("", 1'700'000'100, 1));
  run("tap m_pref_networkPanel1/onTuuhou\ntap m_tuuhouKakuninnPanel/onTuuhou\n");
  EXPECT_TRUE(visible("m_obj_networkPanel/m_Indicator"));
  answered(kTuuhou, 1);
  expectOnlyInfoNo(server.sentTo(kTuuhou).back(), "12");
  EXPECT_FALSE(visible("m_tuuhouKakuninnPanel")) << "closed after a failure as after a success";
  EXPECT_FALSE(visible("m_obj_networkPanel/m_Indicator"));
  EXPECT_EQ(message(), "<closed>");
}

TEST_F(Actions, TakingADesignLoadsItEntersPreviewCountsOnceAndClosesTheGallery) {
  const saveItemInfo wanted = design(6'000'000'007, 3);
  openWith(2, {design(1, 1), wanted});
  run("tap m_pref_networkPanel1/onSelectSW\n");
  ASSERT_TRUE(visible("m_dlDataKakuninnPanel"));
  EXPECT_EQ(gallery().m_obj_tiaraPanelNW->m_listJewel.size(), 3u) << "the larger preview";

  server.hold();  // the gallery closes before the answer
  run("tap m_obj_networkPanel/selectItem2\n");
  EXPECT_FALSE(visible("m_dlDataKakuninnPanel"));
  EXPECT_TRUE(visible("m_swBackWord2"));
  EXPECT_FALSE(visible("m_swBackWord1"));
  EXPECT_EQ(util_ItemInfo::g_baseID, wanted.baseID);
  EXPECT_FLOAT_EQ(util_ItemInfo::g_baseColor2.g, fromFixed(wanted.baseColor2_g));
  ASSERT_EQ(canvas().jewels().size(), 3u);
  EXPECT_EQ(canvas().jewels()[2].itemID, wanted.structJewelArr[2].itemID);
  EXPECT_FLOAT_EQ(canvas().jewels()[2].pos.x, fromFixed(wanted.structJewelArr[2].posX));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(util_ItemInfo::g_objsExist[size_t(i)]);
  EXPECT_FALSE(util_ItemInfo::g_objsExist[3]);

  until([&] { return server.sentTo(kDl).size() == 1; }, "the download count");
  EXPECT_FALSE(visible("m_obj_networkPanel"));
  server.release();
  run("wait 1\n");
  ASSERT_EQ(server.sentTo(kDl).size(), 1u);
  expectOnlyInfoNo(server.sentTo(kDl).back(), "6000000007");
  EXPECT_TRUE(server.sentTo(kGood).empty());
}

TEST_F(Actions, AFollowedLinkTakesOnlyTheDesignItAskedFor) {
  constexpr const char* kItem = "app_getDataItemTiara.php";
  const std::string connect = "Failure to\nconnect to servers";
  struct Case {
    const char* name;
    std::string reply;
    std::string message;  // "" when the confirmation opens
  };
  const Case cases[] = {
      {"the design", ScriptedServer::signedReply(listMembers(1, {design(5'000'000'042, 2)})), ""},
      {"none", ScriptedServer::signedReply(listMembers(0, {})), "This design is not\nin the gallery"},
      {"another design", ScriptedServer::signedReply(listMembers(1, {design(43, 2)})), connect},
      {"two designs", ScriptedServer::signedReply(listMembers(2, {design(5'000'000'042, 1), design(43, 1)})), connect},
      {"a refusal", ScriptedServer::signedReply("\"errorstatusSub\":20022,", 1'700'000'100, 1), connect},
      {"a broken design", ScriptedServer::signedReply("\"ttlCnt\":1,\"getCnt\":1,\"infoNo0\":5000000042,"), connect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run("call m_obj_msgPanel.hidePanl\n");
    server.answer(kItem, c.reply);
    const size_t before = server.sentTo(kItem).size();
    run("call obj_networkPanel.openLinked 5000000042\n");
    answered(kItem, before + 1);
    expectOnlyInfoNo(server.sentTo(kItem).back(), "5000000042");
    EXPECT_FALSE(visible("m_obj_networkPanel/m_Indicator"));
    if (c.message.empty()) {
      EXPECT_EQ(message(), "<closed>");
      ASSERT_TRUE(visible("m_dlDataKakuninnPanel"));
      EXPECT_FALSE(visible("/m_obj_networkPanel/card")) << "the design alone, without the list";
      EXPECT_EQ(gallery().m_saveItemInfoLoad, design(5'000'000'042, 2));
      EXPECT_EQ(gallery().m_obj_tiaraPanelNW->m_listJewel.size(), 2u);
      run("tap m_obj_networkPanel/hidedlDataKakuninnPanel\n");
    } else {
      EXPECT_EQ(message(), c.message);
    }
    EXPECT_FALSE(visible("m_obj_networkPanel")) << "a no or a failure closes it";
    EXPECT_TRUE(canvas().jewels().empty()) << "the user's design stays";
  }
  EXPECT_TRUE(server.sentTo(kDl).empty());

  // Yes is a download from the list: the design, the preview, one count, the gallery closed.
  run("call m_obj_msgPanel.hidePanl\n");
  server.answer(kItem, cases[0].reply);
  run("call obj_networkPanel.openLinked 5000000042\n");
  answered(kItem, server.sentTo(kItem).size());
  run("tap m_obj_networkPanel/selectItem2\n");
  until([&] { return server.sentTo(kDl).size() == 1; }, "the download count");
  run("wait 1\n");
  ASSERT_EQ(server.sentTo(kDl).size(), 1u);
  expectOnlyInfoNo(server.sentTo(kDl).back(), "5000000042");
  EXPECT_EQ(canvas().jewels().size(), 2u);
  EXPECT_TRUE(visible("m_swBackWord2"));
  EXPECT_FALSE(visible("m_obj_networkPanel"));

  // The gallery button afterwards shows the list again.
  openWith(1, {design(7, 1)});
  EXPECT_TRUE(visible("/m_obj_networkPanel/card"));
  EXPECT_TRUE(visible("m_pref_networkPanel0"));
}

TEST_F(Actions, ALinkFollowedBeforeTheRegistrationAnsweredAsksAgainThenChecks) {
  struct Case {
    const char* name;
    const char* version;  // the server's label in the new answer
    bool offered;
  };
  const Case cases[] = {{"same version", "var.1", true}, {"newer version", "var.2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The title screen's request went out, but the editor came up before its answer.
    util_Net::g_isStart = 0;
    util_Net::DATA_versionChk_server = "";
    const std::string uuid = util_Net::g_uuid;
    server.answer("app_init.php", std::string("{\"retstatus\":1,\"errorstatus\":0,\"isInitApp\":0,\"versionChk\":\"") +
                                      c.version + "\",\"uuid\":\"" + uuid + "\",\"accountID\":5}");
    server.answer("app_getDataItemTiara.php", ScriptedServer::signedReply(listMembers(1, {design(42, 1)})));
    const size_t registrations = server.sentTo("app_init.php").size();
    const size_t items = server.sentTo("app_getDataItemTiara.php").size();
    go_Main::g_linkedDesign = 42;
    engine().loadScene("S_Main");
    step(2);  // the switch happens at the end of a frame
    until([&] { return visible("m_dlDataKakuninnPanel") || visible("m_newVarAppPael"); }, "an answer to the link");
    EXPECT_EQ(server.sentTo("app_init.php").size(), registrations + 1);
    EXPECT_EQ(server.sentTo("app_getDataItemTiara.php").size(), items + (c.offered ? 1 : 0));
    EXPECT_EQ(visible("m_dlDataKakuninnPanel"), c.offered);
    EXPECT_EQ(visible("m_newVarAppPael"), !c.offered);
    EXPECT_EQ(go_Main::g_linkedDesign, 0) << "handled once";
  }
}
