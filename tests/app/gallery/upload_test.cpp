// Guards against: an upload form with fields out of order, rounded instead of truncated, with
// jewel fields for an empty design or read from the model rather than the canvas's list; an
// outcome reported wrongly; the wait not starting after a failed attempt or not surviving a
// restart (no flush); a wrong wait text, also when the saved time lies ahead of the clock; and
// the gallery and upload buttons letting a device without id or on another server version in; an
// upload right after a deletion losing the other jewels.
#include "editor/util_ItemInfo.h"
#include "tests/app/gallery/GalleryFixture.h"
#include "tests/support/SampleRecords.h"

using namespace gallerytest;

namespace {
class Upload : public GalleryTest {
 protected:
  structJewel jewel(int32_t id, float scale, float rotate, Vec2 pos, Color c1, Color c2) {
    return lumitest::sampleJewel(id, 2, scale, rotate, pos, c1, c2);
  }
  int64_t savedUploadTime() {
    Json j = Json::parse(tmp.read("prefs.json"), nullptr, false);
    return j.is_object() ? j.value(util_Net::KEY_UploadTime, int64_t(-1)) : -1;
  }
};
}  // namespace

TEST_F(Upload, TheFormCarriesTheBaseAndTheCanvasListInOrder) {
  setUploadBase();
  lumitest::putJewels({});
  FormFields empty = obj_sharePanel::designForm(canvas());
  ASSERT_EQ(empty.size(), 12u) << "no jewel fields";
  EXPECT_EQ(empty.back(), (std::pair<std::string, std::string>{"jitemCnt", "0"}));

  lumitest::putJewels({jewel(100003, 0.5f, -12.5f, {-12.5f, 300}, {1, 0, 0.009f, 1}, {0.2f, 0.4f, 0.6f, 1}),
                       jewel(100004, 1.25f, 90, {0, -0.00001f}, {0, 0, 0, 1}, {1, 1, 1, 1})});
  const FormFields f = obj_sharePanel::designForm(canvas());
  const FormFields expected = {
      {"baseID", "10002"},
      {"basecolorType", "3"},
      {"baseColor1_r", "100000"},
      {"baseColor1_g", "0"},
      {"baseColor1_b", "50000"},
      {"baseColor2_r", "899"},
      {"baseColor2_g", "25000"},
      {"baseColor2_b", "75000"},
      {"baseColor3_r", "10000"},
      {"baseColor3_g", "20000"},
      {"baseColor3_b", "30000"},
      {"jitemCnt", "2"},
      {"jwitemID0", "100003"},
      {"jwitemColortype0", "2"},
      {"jwscale0", "50000"},
      {"jwrotate0", "-1250000"},
      {"jwposX0", "-1250000"},
      {"jwposY0", "30000000"},
      {"jwitemColor1_r0", "100000"},
      {"jwitemColor1_g0", "0"},
      {"jwitemColor1_b0", "899"},
      {"jwitemColor2_r0", "20000"},
      {"jwitemColor2_g0", "40000"},
      {"jwitemColor2_b0", "60000"},
      {"jwitemID1", "100004"},
      {"jwitemColortype1", "2"},
      {"jwscale1", "125000"},
      {"jwrotate1", "9000000"},
      {"jwposX1", "0"},
      {"jwposY1", "-1"},
      {"jwitemColor1_r1", "0"},
      {"jwitemColor1_g1", "0"},
      {"jwitemColor1_b1", "0"},
      {"jwitemColor2_r1", "100000"},
      {"jwitemColor2_g1", "100000"},
      {"jwitemColor2_b1", "100000"},
  };
  EXPECT_EQ(f, expected);

  // What goes out: the envelope, then this form, read when the request is built.
  run("call go_Main.onNetworkUpload\ntap m_obj_sharePanel/onShare\n");
  lumitest::putJewels({canvas().jewels().front()});
  answered(kUpload, 1);
  const Sent sent = server.sentTo(kUpload).back();
  ASSERT_EQ(sent.fields.size(), 3u + 12u + 12u);
  EXPECT_EQ(sent.fields[0].first, "uuid");
  EXPECT_EQ(sent.value("jitemCnt"), "1");
  Fields oneJewel(expected.begin(), expected.begin() + 24);
  oneJewel[11].second = "1";
  EXPECT_EQ(Fields(sent.fields.begin() + 3, sent.fields.end()), oneJewel);
}

TEST_F(Upload, EveryCompletedAttemptReportsItsOutcomeAndStartsTheWait) {
  struct Case {
    const char* what;
    std::string reply;  // empty: no server at all
    const char* message;
  } cases[] = {
      {"accepted", ScriptedServer::signedReply(""), "share success"},
      {"refused", ScriptedServer::signedReply("", 1'700'000'100, 1), "Connection Failed"},
      {"detail code", ScriptedServer::signedReply("\"errorstatusSub\":10000,"), "Connection Failed"},
      {"check key mismatch", "", "Connection Failed"},
      {"no server", "", "Connection Failed"},
  };
  // Signed for another time than its own "sendtime".
  cases[3].reply = ScriptedServer::signedReply("", 1'700'000'100);
  cases[3].reply.replace(cases[3].reply.rfind("1700000100"), 10, "1700000101");
  int64_t clock = kNow;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock += 4000;
    LocalClock::pin(clock);
    run("call m_obj_msgPanel.hidePanl\n");
    Settings::active().serverUrl = c.reply.empty() ? lumitest::kClosedServerUrl : server.url();
    server.answer(kUpload, c.reply);
    run("call go_Main.onNetworkUpload\n");
    ASSERT_TRUE(visible("m_obj_sharePanel"));
    run("tap m_obj_sharePanel/onShare\n");
    EXPECT_TRUE(visible("m_obj_sharePanel/m_Indicator"));
    until([&] { return !visible("m_obj_sharePanel"); }, "the upload's end");
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(engine().prefs().getInt(util_Net::KEY_UploadTime, 0), clock);
    EXPECT_EQ(savedUploadTime(), clock) << "flushed";
    run("call go_Main.onNetworkUpload\n");
    EXPECT_TRUE(visible("m_uploadTimeKakuninPanel")) << "the wait has started";
    run("call m_uploadTimeKakuninPanel.hidePanl\n");
  }
}

TEST_F(Upload, TheWaitText) {
  struct Case {
    int64_t saved;     // relative to now
    const char* text;  // nullptr: the upload panel opens
  } cases[] = {
      {-1, "59:57"},    {-3597, "00:01"}, {-3598, nullptr}, {-(3598 - 545), "09:05"}, {-(3598 - 630), "10:30"},
      {100, "01:38"},    // the clock was set back: remaining 3698 s, shown modulo one hour
      {-kNow, nullptr},  // never uploaded (0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    run("call m_uploadTimeKakuninPanel.hidePanl\ncall obj_sharePanel.hidePanl\n");
    engine().prefs().setInt(util_Net::KEY_UploadTime, kNow + c.saved);
    run("call go_Main.onNetworkUpload\n");
    if (c.text) {
      EXPECT_FALSE(visible("m_obj_sharePanel"));
      EXPECT_EQ(text("m_uploadTimeKakuninPanel/m_expText"),
                std::string("Please wait\nuntil the next upload\n") + c.text);
    } else {
      EXPECT_TRUE(visible("m_obj_sharePanel"));
      EXPECT_FALSE(visible("m_uploadTimeKakuninPanel"));
    }
  }
}

TEST_F(Upload, TheGalleryAndUploadButtonsCheckTheIdAndTheVersion) {
  struct Case {
    const char* uuid;
    const char* version;
    const char* shows;
  } cases[] = {
      {"", "var.1", "m_obj_msgPanel"},
      {"", "", "m_obj_msgPanel"},
      {"abc", "", "m_newVarAppPael"},
      {"abc", "var.2", "m_newVarAppPael"},
  };
  for (const char* button : {"onNetwork", "onNetworkUpload"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(button) + " [" + c.uuid + "] [" + c.version + "]");
      run("call m_obj_msgPanel.hidePanl\ncall newVarAppPael.hidePanl\n");
      util_Net::g_uuid = c.uuid;
      util_Net::DATA_versionChk_server = c.version;
      run(std::string("call go_Main.") + button + "\n");
      EXPECT_TRUE(visible(c.shows));
      if (std::string(c.shows) == "m_obj_msgPanel") {
        EXPECT_EQ(message(), "Server connection failure");
      }
      EXPECT_FALSE(visible("m_obj_networkPanel"));
      EXPECT_FALSE(visible("m_obj_sharePanel"));
      EXPECT_FALSE(visible("m_uploadTimeKakuninPanel"));
    }
  }
  step(30);
  EXPECT_TRUE(server.sent().empty()) << "refused before any request";
  EXPECT_EQ(util_Net::g_netAccCnt, 0);
}

TEST_F(Upload, OpeningTheGalleryHidesTheCautionMarkAndCountsTheVisits) {
  ASSERT_TRUE(visible("m_cautionImg")) << "never opened";
  for (int visit = 1; visit <= 2; ++visit) {
    run("call go_Main.onNetwork\n");
    EXPECT_TRUE(visible("m_obj_networkPanel"));
    EXPECT_FALSE(visible("m_cautionImg"));
    EXPECT_EQ(util_Net::g_netAccCnt, visit);
    Json prefs = Json::parse(tmp.read("prefs.json"), nullptr, false);
    EXPECT_EQ(prefs.value(util_Net::KEY_CautionShow, 0), visit) << "flushed";
    answered(kList, size_t(visit));
    run("call obj_networkPanel.hidePanl\n");
  }
}

// An upload sent inside the tenth of a second after a deletion, while the jewel views wait to be
// rebuilt, still carries every remaining jewel.
TEST_F(Upload, AnUploadRightAfterADeletionCarriesTheOtherJewels) {
  obj_tiaraPanel& c = canvas();
  for (int i = 0; i < 3; ++i) c.addJewel(100000 + i, 1, 1.0f, {1, 1, 1, 1});
  run("call go_Main.onNetworkUpload");
  c.onDelBtn();
  ASSERT_TRUE(views(c).empty());
  run("call m_obj_sharePanel.shareSub");
  answered(kUpload, 1);
  const Sent sent = server.sentTo(kUpload).back();
  EXPECT_EQ(sent.value("jitemCnt"), "2");
  EXPECT_EQ(sent.value("jwitemID1"), "100001");
}
