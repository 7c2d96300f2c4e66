// Guards against: "Copy link" putting anything but the server's site address and /d/<number>
// on the clipboard, or claiming a copy that failed; a followed link that shows its design over
// the tutorial or the restore question instead of after them, that replaces the user's design
// without a yes, or whose yes differs from a download from the list (no preview, no download
// count, gallery left open); a hidden or unknown design that fails silently or opens an
// empty confirmation; a link followed when the gallery button's checks would refuse; a drawn
// "Copy link" button that a real click in a window misses, or whose click opens the download.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AppRunner.h"
#include "WindowRun.h"
#include "tests/support/ServerProcess.h"

namespace {

// Returns the nth line, counted from 0, that has the key, or null when there are fewer. nth goes
// down only on lines with the key, because && stops at the first false operand: nth = 1 skips one
// match and returns the next. The pointer leads into r.lines, so the run must outlive it.
const Json* find(const AppRun& r, const char* key, size_t nth = 0) {
  for (const Json& j : r.lines)
    if (j.contains(key) && nth-- == 0) return &j;
  return nullptr;
}

// The real server with one posted design (two jewels); `infoNo` is its number.
struct Posted {
  // Posts the design through the app's own buttons, then reads its number back from the gallery
  // listing. If the server does not answer, or the list does not hold exactly one item, infoNo
  // stays 0, and the tests assert on that before going on.
  explicit Posted(const std::string& name) : poster(name + "-poster"), server(poster.workDir()) {
    if (!server.accepting()) return;
    auto r = poster.run(
        "wait 0.5\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\n"
        "tap jewel_100000\ntap jewel_100007\ncall go_Main.onNetworkUpload\ntap m_obj_sharePanel/onShare\nwait 2.5\n"
        "call go_Main.onNetwork\nwait 1.5\nprint gallery\n",
        "--server " + server.url());
    if (const Json* g = find(r, "items"); g && (*g)["items"].size() == 1) infoNo = (*g)["items"][0]["infoNo"];
  }
  // url() ends in "/tiara/", and cutting those 7 characters leaves scheme, host and port without a
  // closing slash, so a test can append "/d/" and the number directly.
  std::string site() const { return server.url().substr(0, server.url().size() - std::string("/tiara/").size()); }
  // Must stay declared before server: members are built in this order, and the server takes its
  // directory from poster.workDir(), which poster's constructor has just emptied and created.
  AppRunner poster;
  ServerProcess server;
  int64_t infoNo = 0;
};

}  // namespace

// The answers are picked by key and order of printing. For "visible", 0 is the notice, 1 its undo
// button, 2 the download confirmation and 3 the notice again after the wait; "text" and "copied"
// appear once before the refusal and once after it. A new print in the script shifts these
// numbers.
TEST(DesignLink, CopyLinkPutsTheSiteAddressOfTheDesignOnTheClipboardAndSaysSo) {
  Posted p("link-copy");
  ASSERT_GT(p.infoNo, 0) << "the design was not posted";
  AppRunner viewer("link-copy-viewer");
  auto r = viewer.run(
      "wait 0.5\ntap onStart\nwait 0.3\ncall go_Main.onNetwork\nwait 1.5\n"
      "tap m_pref_networkPanel0/onCopyLink\nprint clipboard\nprint visible m_undoNotice\n"
      "print text m_undoNotice/m_text\nprint visible m_undoNotice/onUndo\nprint visible m_dlDataKakuninnPanel\n"
      // A refused clipboard is told, and nothing counts as copied.
      "refuse-clipboard no access\ntap m_pref_networkPanel0/onCopyLink\nprint clipboard\n"
      "print text m_undoNotice/m_text\nwait 5\nprint visible m_undoNotice\n",
      "--server " + p.server.url());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json* copied = find(r, "copied");
  ASSERT_TRUE(copied) << r.out;
  EXPECT_EQ((*copied)["count"], 1);
  EXPECT_EQ((*copied)["last"], p.site() + "/d/" + std::to_string(p.infoNo));
  // The expected link above is built from site() too, so this pins down how site() itself begins;
  // rfind with position 0 matches only at the start.
  EXPECT_EQ(p.site().rfind("http://127.0.0.1:", 0), 0u) << p.site();

  const Json* shown = find(r, "visible", 0);
  const Json* text = find(r, "text", 0);
  ASSERT_TRUE(shown && text) << r.out;
  EXPECT_EQ((*shown)["visible"], true) << "the notice tells the copy";
  EXPECT_EQ((*text)["text"], "Link copied");
  EXPECT_EQ((*find(r, "visible", 1))["visible"], false) << "a notice without an undo button";
  EXPECT_EQ((*find(r, "visible", 2))["visible"], false) << "the copy does not open the download";

  // The second clipboard reading, taken after the refusal: the count must still be the 1 of the
  // first copy.
  const Json* after = find(r, "copied", 1);
  ASSERT_TRUE(after) << r.out;
  EXPECT_EQ((*after)["count"], 1) << "a refused copy is not a copy";
  EXPECT_EQ((*find(r, "text", 1))["text"], "Could not copy the link");
  EXPECT_EQ((*find(r, "visible", 3))["visible"], false) << "the notice goes by itself";
}

TEST(DesignLink, AFollowedLinkWaitsForTheRestoreQuestionAndReplacesTheDesignOnlyOnYes) {
  Posted p("link-follow");
  ASSERT_GT(p.infoNo, 0) << "the design was not posted";
  const std::string args = "--server " + p.server.url() + " --open-design " + std::to_string(p.infoNo);
  struct Case {
    const char* name;
    const char* answer;  // the confirmation's button
    size_t jewelsAfter;  // 2: the posted design; 3: the user's own
    bool preview;
  };
  const Case cases[] = {
      {"no", "m_obj_networkPanel/hidedlDataKakuninnPanel", 3, false},
      {"yes", "m_obj_networkPanel/selectItem2", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRunner viewer(std::string("link-follow-") + c.name);
    // The user's own design of three jewels, kept by the autosave.
    AppRun own = viewer.run(
        "wait 0.5\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\ntap jewel_100001\ntap jewel_100002\n"
        "tap jewel_100003\nwait 1.5\n",
        "--server " + p.server.url());
    ASSERT_EQ(own.exitCode, 0) << own.err;

    AppRun r = viewer.run(std::string("wait 0.5\ntap onStart\nwait 0.5\nprint visible m_restorePanel\n"
                                      "print visible m_dlDataKakuninnPanel\ntap m_restorePanel/onYes\nwait 1.5\n"
                                      "print visible m_dlDataKakuninnPanel\nprint visible /m_obj_networkPanel/card\n"
                                      "print model\ntap ") +
                              c.answer +
                              "\nwait 1.5\nprint model\nprint visible m_swBackWord2\n"
                              "print visible m_obj_networkPanel\n",
                          args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 8u) << r.out;
    EXPECT_EQ(r.lines[0]["visible"], true) << "the restore question comes first";
    EXPECT_EQ(r.lines[1]["visible"], false) << "the link waits for the answer";
    EXPECT_EQ(r.lines[2]["visible"], true) << "then the download confirmation";
    EXPECT_EQ(r.lines[3]["visible"], false) << "without the list behind it";
    EXPECT_EQ(r.lines[4]["jewels"].size(), 3u) << "nothing is replaced before the answer";
    EXPECT_EQ(r.lines[5]["jewels"].size(), c.jewelsAfter);
    EXPECT_EQ(r.lines[6]["visible"], c.preview) << "a download ends in the gallery's preview";
    EXPECT_EQ(r.lines[7]["visible"], false) << "the gallery is closed either way";
  }

  // Only the yes counted a download, as a download from the list does. Another device's
  // listing may show counts up to half a second old (the server's stated bound); the headless
  // runs wait in their own time, so the real half second is waited here.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  AppRunner counter("link-follow-count");
  AppRun listed = counter.run("wait 0.5\ntap onStart\nwait 0.3\ncall go_Main.onNetwork\nwait 1.5\nprint gallery\n",
                              "--server " + p.server.url());
  const Json* g = find(listed, "items");
  ASSERT_TRUE(g) << listed.out;
  EXPECT_EQ((*g)["items"][0]["dlcnt"], 1);
}

TEST(DesignLink, OnAFirstUseTheLinkWaitsForTheEndOfTheTutorial) {
  Posted p("link-first-use");
  ASSERT_GT(p.infoNo, 0) << "the design was not posted";
  // FirstUse leaves out the prefs file that records the tutorial as done.
  AppRunner viewer("link-first-use-viewer", AppRunner::Install::FirstUse);
  std::string script =
      "wait 0.5\ntap onStart\nwait 1.5\nprint visible m_obj_ttrPanel\nprint visible m_dlDataKakuninnPanel\n";
  // The presses that take the tutorial to its end, in this order. The prints after them check that
  // m_obj_ttrPanel has gone before the confirmation is expected.
  for (const char* at : {"base_10001", "m_nextBtn", "jewel_100000", "m_previewBtn", "m_swBack", "m_ttrBtn6"})
    script += std::string("press ") + at + "\nwait 0.1\n";
  script += "wait 1.5\nprint scene\nprint visible m_obj_ttrPanel\nprint visible m_dlDataKakuninnPanel\n";
  AppRun r = viewer.run(script, "--server " + p.server.url() + " --open-design " + std::to_string(p.infoNo));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 5u) << r.out;
  EXPECT_EQ(r.lines[0]["visible"], true) << "the tutorial runs as on any first use";
  EXPECT_EQ(r.lines[1]["visible"], false) << "and the link waits";
  EXPECT_EQ(r.lines[2]["scene"], "S_Main");
  EXPECT_EQ(r.lines[3]["visible"], false);
  EXPECT_EQ(r.lines[4]["visible"], true) << "after the tutorial the design is offered";
}

TEST(DesignLink, ADesignThatIsNotListedOrAServerThatCannotBeUsedIsToldPlainly) {
  Posted p("link-missing");
  ASSERT_GT(p.infoNo, 0) << "the design was not posted";
  // Hides the design in the database of the running server. The exit status is asserted because
  // otherwise the "hidden" case could be run against a design that is still listed.
  ASSERT_EQ(p.server.admin("hide " + std::to_string(p.infoNo)), 0);
  struct Case {
    const char* name;
    std::string args;
    const char* message;
  };
  // A hidden number and one that was never posted must give the same message. The last case uses
  // the real number with an address other than the test server's, so what differs there is the
  // connection.
  const Case cases[] = {
      {"hidden", "--server " + p.server.url() + " --open-design " + std::to_string(p.infoNo),
       "This design is not\nin the gallery"},
      {"unknown", "--server " + p.server.url() + " --open-design 987654321", "This design is not\nin the gallery"},
      // No server: no device id, so the gallery button's first check answers.
      {"no server", "--server http://127.0.0.1:9/tiara/ --open-design " + std::to_string(p.infoNo),
       "Server connection failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a directory of its own, named without the space in "no server". Another case
    // needs its own letter here: anything but 'h' or 'u' ends up as "n", and the runner empties
    // that directory when it is built.
    AppRunner viewer(std::string("link-missing-") + (c.name[0] == 'h' ? "h" : c.name[0] == 'u' ? "u" : "n"));
    AppRun r = viewer.run(
        "wait 0.5\ntap onStart\nwait 1.5\nprint visible m_obj_msgPanel\nprint text m_obj_msgPanel/m_expText\n"
        "print visible m_dlDataKakuninnPanel\nprint visible m_obj_networkPanel\n",
        c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Four prints, four lines: the message panel, its text, then the confirmation and the gallery,
    // which must both stay closed.
    ASSERT_EQ(r.lines.size(), 4u) << r.out;
    EXPECT_EQ(r.lines[0]["visible"], true);
    EXPECT_EQ(r.lines[1]["text"], c.message);
    EXPECT_EQ(r.lines[2]["visible"], false);
    EXPECT_EQ(r.lines[3]["visible"], false);
  }
}

TEST(DesignLink, ARealClickOnTheDrawnCopyLinkButtonCopiesTheLink) {
  XvfbDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (make test installs it)";
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing (make test installs it)";
  Posted p("link-window");
  ASSERT_GT(p.infoNo, 0) << "the design was not posted";
  // Used for its directory only: runInWindow starts the app on the same "data" folder, where the
  // runner has already recorded the tutorial as done.
  AppRunner viewer("link-window-viewer");
  // Pictures to look at: the entry with its button, and the notice over the gallery.
  const std::string shot = (viewer.workDir() / "gallery.png").string();
  const std::string notice = (viewer.workDir() / "copied.png").string();
  // runInWindow answers each "print where" with a real click, here on onStart, onNetwork and
  // onCopyLink. The wait-until before each one holds the script until the target is visible, and
  // the one on m_undoNotice keeps the second picture from being taken before the notice is up.
  WindowRun r = runInWindow(
      display, viewer.workDir(),
      "wait-until visible onStart 10\nwait 0.5\nprint where onStart\n"
      "wait-until visible m_obj_selectPanel 10\nprint where onNetwork\n"
      "wait-until visible m_pref_networkPanel0 10\nwait 0.5\nscreenshot " +
          shot +
          "\n"
          "print where m_pref_networkPanel0/onCopyLink\nwait-until visible m_undoNotice 10\n"
          "screenshot " +
          notice + "\nprint clipboard\nprint text m_undoNotice/m_text\nprint visible m_dlDataKakuninnPanel\n",
      "--server " + p.server.url());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Counts the clicks xdotool reported as sent, one for each of the three "print where" lines.
  EXPECT_EQ(r.clicks, 3);
  const Json *copied = nullptr, *text = nullptr, *confirm = nullptr;
  // The "print where" lines are in the output too, so the answers are found by content, not by
  // position; if several match, the last one counts. The confirmation is told from other lines by
  // its name, with "" standing in for lines that have none.
  for (const Json& j : r.lines) {
    if (j.contains("copied")) copied = &j;
    if (j.contains("text")) text = &j;
    if (j.value("name", "") == "m_dlDataKakuninnPanel") confirm = &j;
  }
  ASSERT_TRUE(copied && text && confirm) << r.err;
  EXPECT_EQ((*copied)["last"], p.site() + "/d/" + std::to_string(p.infoNo));
  EXPECT_EQ((*text)["text"], "Link copied");
  EXPECT_EQ((*confirm)["visible"], false) << "the click reached the button, not the drawing under it";
}
