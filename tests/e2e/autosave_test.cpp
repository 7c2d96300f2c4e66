// Guards against: the design being edited lost when the app is killed (no kept file, or one
// written only on a clean exit); the restore question missing at the next start, asked before
// the editor is up, or leading into preview; a yes that loads other than the kept jewels, base
// and colours; a kept file that still asks after it was answered with no.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "AppRunner.h"

namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(AutoSave, AfterASigkillTheNextStartOffersTheDesignBackAndYesBringsIt) {
  AppRunner app("autosave-kill");
  const auto out = app.workDir() / "killed-stdout.txt";
  const auto script = app.workDir() / "edit.txt";
  // Edits, a pause for the kept file to be written, the design printed as a cue, then a wait
  // far longer than the test lets it live.
  std::ofstream(script) << "wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\ntap jewel_100000\n"
                           "tap jewel_100003\ncall m_obj_tiaraPanel.onLeftBtn\ncall m_obj_tiaraPanel.onRRoBtn\n"
                           "call m_obj_tiaraPanel.onzoomBtn\ncall obj_selectPanel.onBackBtn\n"
                           "tap base_10002\nwait 1.5\nprint model\nwait 100000\n";
  const std::string data = app.dataDir().string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(LUMITROVE_BIN, LUMITROVE_BIN, "--headless", "--data-dir", data.c_str(), "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Json before;
  for (int i = 0; i < 600 && before.is_null(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::istringstream lines(slurp(out));
    for (std::string line; std::getline(lines, line);)
      if (Json j = Json::parse(line, nullptr, false); !j.is_discarded() && j.contains("jewels")) before = j;
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the app ended before the kill";
  ASSERT_FALSE(before.is_null()) << "the edits never finished";
  ASSERT_EQ(before["jewels"].size(), 2u);

  AppRun r = app.run(
      "wait 0.2\ntap onStart\nwait 0.3\nprint visible m_restorePanel\nprint model\n"
      "tap m_restorePanel/onYes\nwait 0.2\nprint model\nprint visible /m_Indicatorcc\n"
      "print text m_cntText\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 5u) << r.out;
  EXPECT_EQ(r.lines[0]["visible"], true) << "the restore question is asked";
  EXPECT_EQ(r.lines[1]["jewels"].size(), 0u) << "nothing is loaded before the answer";
  const Json& after = r.lines[2];
  EXPECT_EQ(after["baseID"], 10002);
  EXPECT_EQ(after["basecolorType"], before["basecolorType"]);
  for (size_t k = 0; k < 3; ++k)  // through fixed point, as a slot load
    EXPECT_NEAR(after["baseColor2"][k].get<double>(), before["baseColor2"][k].get<double>(), 1e-4);
  ASSERT_EQ(after["jewels"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Json &a = after["jewels"][i], &b = before["jewels"][i];
    EXPECT_EQ(a["itemID"], b["itemID"]);
    for (const char* f : {"scale", "rotate"}) EXPECT_NEAR(a[f].get<double>(), b[f].get<double>(), 1e-4) << f;
    for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(a["pos"][k].get<double>(), b["pos"][k].get<double>(), 1e-4);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(a["itemColor1"][k].get<double>(), b["itemColor1"][k].get<double>(), 1e-4);
  }
  EXPECT_EQ(r.lines[3]["visible"], false) << "no preview";
  EXPECT_EQ(r.lines[4]["text"], "2 / 100");

  // Answered no, the file goes and the question with it.
  AppRun no = app.run("wait 0.2\ntap onStart\nwait 0.3\ntap m_restorePanel/onNo\nwait 0.2\nprint model\n");
  ASSERT_EQ(no.exitCode, 0) << no.err;
  EXPECT_EQ(no.lines.at(0)["jewels"].size(), 0u);
  AppRun again = app.run("wait 0.2\ntap onStart\nwait 0.3\nprint visible m_restorePanel\n");
  EXPECT_EQ(again.lines.at(0)["visible"], false);
}

}  // namespace
