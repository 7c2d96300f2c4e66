// Guards against: a save or delete cut off at any step (a failed write, flush or rename of
// either file, a kill at a random moment) losing the designs saved before it, or leaving a pair
// that loads neither the old table nor the new one; a load that cannot finish a save cut off
// between its two renames; leftovers of a cut save that break the next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "storage_test_support.h"

using namespace storagetest;
using S = util_SaveData;

namespace {

const std::string kSave = S::FILENAME_SAVEDATA, kChk = S::FILENAME_CHK;
const std::string kSaveNew = kSave + ".new", kChkNew = kChk + ".new";

class SaveCrash : public ::testing::Test {
 protected:
  void SetUp() override { resetStatics(); }
  void TearDown() override { restoreStatics(); }

  // Table A: two designs. Table B: A with a third (a save) or without the first (a delete).
  static void tableA() {
    S::clearTable();
    S::g_saveItemInfoArr[0] = sampleRecord(10001, 5, 1);
    S::g_saveItemInfoArr[1] = sampleRecord(10002, 100, 2);
    S::g_dataExist[0] = S::g_dataExist[1] = 1;
  }
  static void tableB(bool save) {
    tableA();
    if (save) {
      S::g_saveItemInfoArr[2] = sampleRecord(10003, 7, 3);
      S::g_dataExist[2] = 1;
    } else {
      S::g_dataExist[0] = 0;
    }
  }
  // The current pair must verify on its own once a load has run.
  void expectCurrentPairVerifies(const TempDir& tmp) {
    const std::string save = tmp.read(kSave), chk = tmp.read(kChk);
    ASSERT_GE(save.size(), 3u);
    EXPECT_EQ(chk, kBom + checkOf(save.substr(3)));
    EXPECT_FALSE(tmp.exists(kSaveNew));
    EXPECT_FALSE(tmp.exists(kChkNew));
  }
};

TEST_F(SaveCrash, AFaultAtAnyStepLeavesTheOldOrTheNewTable) {
  struct Point {
    const char* step;
    std::string name;
    bool committed;  // the save has passed its commit point when this step fails
  } points[] = {
      {"write", kSaveNew, false}, {"flush", kSaveNew, false}, {"rename", kSaveNew, false},
      {"write", kChkNew, false},  {"flush", kChkNew, false},  {"rename", kChkNew, false},
      {"rename", kSave, false},   {"rename", kChk, true},
  };
  for (const Point& p : points) {
    for (bool save : {true, false}) {
      SCOPED_TRACE(std::string(p.step) + " " + p.name + (save ? " (save)" : " (delete)"));
      TempDir tmp;
      const DataDir dir(tmp.path());
      tableA();
      ASSERT_TRUE(S::saveData(dir));
      const std::string a = canonical();
      tableB(save);
      const std::string b = canonical();

      bool fired = false;
      DataDir::setFaultHook([&](std::string_view step, std::string_view name) {
        if (fired || step != p.step || name != p.name) return true;
        fired = true;
        return false;
      });
      const Status st = S::saveData(dir);
      DataDir::setFaultHook({});
      ASSERT_TRUE(fired);
      EXPECT_EQ(bool(st), p.committed) << st.error();

      ASSERT_TRUE(restart(tmp));
      EXPECT_EQ(canonical(), p.committed ? b : a);
      expectCurrentPairVerifies(tmp);

      // What the cut save left behind does not disturb the next one.
      tableB(!save);
      const std::string c = canonical();
      ASSERT_TRUE(S::saveData(dir));
      ASSERT_TRUE(restart(tmp));
      EXPECT_EQ(canonical(), c);
    }
  }
}

TEST_F(SaveCrash, ALoadRecoversEveryPairACutSaveCanLeave) {
  tableA();
  const std::string a = S::saveText(1), ca = checkOf(a);
  tableB(true);
  const std::string b = S::saveText(2), cb = checkOf(b);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const std::string* expect;
  } cases[] = {
      {"cut before the first rename", {{kSave, a}, {kChk, ca}, {kSaveNew, b}, {kChkNew, cb}}, &a},
      {"cut while writing the check file", {{kSave, a}, {kChk, ca}, {kSaveNew, b}, {kChkNew, "4"}}, &a},
      {"cut between the renames", {{kSave, b}, {kChk, ca}, {kChkNew, cb}}, &b},
      {"renames reordered by a power loss", {{kSave, a}, {kSaveNew, b}, {kChk, cb}}, &b},
      {"first save cut before its renames", {{kSaveNew, b}, {kChkNew, cb}}, &b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    for (auto& [name, text] : c.files) tmp.write(name, kBom + text);
    ASSERT_TRUE(restart(tmp));
    const std::string loaded = canonical();
    S::clearTable();
    // Compare as tables: the files carry their own times.
    Json want = Json::parse(*c.expect), got = Json::parse(loaded);
    want.erase("unixtime");
    got.erase("unixtime");
    EXPECT_EQ(got, want);
    expectCurrentPairVerifies(tmp);
  }
}

TEST_F(SaveCrash, AKillAtARandomMomentLeavesTheOldOrTheNewTable) {
  TempDir tmp;
  const DataDir dir(tmp.path());
  tableA();
  ASSERT_TRUE(S::saveData(dir));
  const std::string a = canonical();
  tableB(true);
  const std::string b = canonical();

  std::mt19937 rng(20260101);
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Saves and deletes the third design for as long as it lives.
      for (bool add = true;; add = !add) {
        if (add) tableB(true);
        else tableA();
        (void)S::saveData(dir);
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(restart(tmp)) << "round " << round;
    const std::string now = canonical();
    EXPECT_TRUE(now == a || now == b) << "round " << round;
    expectCurrentPairVerifies(tmp);
  }
}

}  // namespace
