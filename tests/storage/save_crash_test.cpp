// Guards against: a save or delete cut off at any I/O step (a failed step, a power cut that
// drops every write not fsynced, a kill at a random moment) losing the designs saved before it,
// or leaving files that load neither the old table nor the new one; a save reported done that a
// power cut undoes (a missing fsync of a file or of the directory); a start that recovers from a
// cut save and is itself cut; a load that cannot finish a save cut off between its two renames;
// leftovers of a cut save that break the next save; a save that waits for the disk more than
// three times (two files and the directory once).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "storage_test_support.h"
#include "tests/support/CrashFileOps.h"

using namespace storagetest;
using lumitest::CrashFileOps;
using S = util_SaveData;

namespace {

const std::string kSave = S::FILENAME_SAVEDATA, kChk = S::FILENAME_CHK;
const std::string kSaveNew = kSave + ".new", kChkNew = kChk + ".new";

// The position of the first line `what` in `log` at or after `from`; -1 when there is none.
int indexOf(const std::vector<std::string>& log, const std::string& what, int from = 0) {
  for (size_t i = size_t(from); i < log.size(); ++i)
    if (log[i] == what) return int(i);
  return -1;
}

// Which of the two tables is loaded now, in words short enough for a failure message.
std::string loaded(const std::string& oldTable, const std::string& newTable) {
  const std::string now = canonical();
  return now == oldTable ? "old" : now == newTable ? "new" : "neither";
}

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
  // Saves table A in `dir` and puts table B in memory, as before a save of B.
  static void saveAThenTakeB(const DataDir& dir, bool save, std::string& a, std::string& b) {
    tableA();
    ASSERT_TRUE(S::saveData(dir));
    a = canonical();
    tableB(save);
    b = canonical();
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

// Every I/O step of a save is failed in turn, the 1st, the 2nd, ... until a save runs to its
// end, so a step added later is covered too. A failure before the rename onto the save file
// (the commit point) must leave the old table, one after it the new one, and a save reported
// done must have passed the commit point.
TEST_F(SaveCrash, AFailureAtEveryStepLeavesTheOldOrTheNewTable) {
  for (bool save : {true, false}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("step " + std::to_string(n) + (save ? " of a save" : " of a delete"));
      ASSERT_LT(n, 100) << "a save that never ends";
      TempDir tmp;
      const DataDir dir(tmp.path());
      std::string a, b;
      ASSERT_NO_FATAL_FAILURE(saveAThenTakeB(dir, save, a, b));

      Status st = Status::success();
      bool fired = false, committed = false;
      {
        CrashFileOps ops(tmp.path(), CrashFileOps::Mode::kError, n);
        st = S::saveData(dir);
        fired = ops.fired();
        committed = indexOf(ops.log(), "rename " + kSaveNew + " " + kSave) >= 0;
      }
      if (st) {
        EXPECT_TRUE(committed) << "reported done before the commit point";
      }
      ASSERT_TRUE(restart(tmp));
      EXPECT_EQ(loaded(a, b), committed ? "new" : "old");
      expectCurrentPairVerifies(tmp);

      // What the cut save left behind does not disturb the next one.
      tableB(!save);
      const std::string c = canonical();
      ASSERT_TRUE(S::saveData(dir));
      ASSERT_TRUE(restart(tmp));
      EXPECT_EQ(loaded(a, c), "new");
      if (!fired) {
        EXPECT_TRUE(st) << st.error();
        break;
      }
    }
  }
}

// The power goes before the 1st, 2nd, ... step of a save, and then again before each step of
// the start that recovers from it, until both run to their end: whatever was not fsynced (file
// bytes, and renames until the directory is synced) is lost. Every start loads the old table
// until the renames of the save are durable, the new one after; a save that returned counts.
TEST_F(SaveCrash, APowerCutBeforeEveryStepLeavesTheOldOrTheNewTable) {
  for (bool save : {true, false}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("power cut before step " + std::to_string(n) + (save ? " of a save" : " of a delete"));
      ASSERT_LT(n, 100) << "a save that never ends";
      TempDir tmp;
      const DataDir dir(tmp.path());
      std::string a, b;
      ASSERT_NO_FATAL_FAILURE(saveAThenTakeB(dir, save, a, b));

      bool fired = false, durable = false;
      {
        CrashFileOps ops(tmp.path(), CrashFileOps::Mode::kPowerCut, n);
        const Status st = S::saveData(dir);
        fired = ops.fired();
        const int commit = indexOf(ops.log(), "rename " + kSaveNew + " " + kSave);
        durable = commit >= 0 && indexOf(ops.log(), "syncdir", commit) >= 0;
        if (!fired) {
          EXPECT_TRUE(st) << st.error();
          EXPECT_TRUE(durable) << "a save reported done that a power cut undoes";
        }
        ops.powerCut();
      }
      const char* expected = durable || !fired ? "new" : "old";
      const auto leftovers = tmp.files();

      for (int m = 1;; ++m) {
        SCOPED_TRACE("and before step " + std::to_string(m) + " of the next start");
        ASSERT_LT(m, 100) << "a load that never ends";
        TempDir again;
        for (const auto& [name, bytes] : leftovers) again.write(name, bytes);
        bool loadFired = false;
        {
          CrashFileOps ops(again.path(), CrashFileOps::Mode::kPowerCut, m);
          const Status st = restart(again);
          ASSERT_TRUE(st) << st.error();
          EXPECT_EQ(loaded(a, b), expected);
          loadFired = ops.fired();
          ops.powerCut();
        }
        ASSERT_TRUE(restart(again));
        EXPECT_EQ(loaded(a, b), expected);
        if (!loadFired) {
          expectCurrentPairVerifies(again);
          break;
        }
      }
      if (!fired) break;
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

// A save flushes its two files and then the directory once: three waits for the disk, no more.
TEST_F(SaveCrash, ASaveWaitsForTheDiskThreeTimes) {
  TempDir tmp;
  const DataDir dir(tmp.path());
  std::string a, b;
  ASSERT_NO_FATAL_FAILURE(saveAThenTakeB(dir, true, a, b));
  CrashFileOps ops(tmp.path(), CrashFileOps::Mode::kError, 0);
  ASSERT_TRUE(S::saveData(dir));
  int fsyncs = 0, dirSyncs = 0;
  for (const std::string& s : ops.log()) {
    fsyncs += s.rfind("fsync", 0) == 0;
    dirSyncs += s.rfind("syncdir", 0) == 0;
  }
  EXPECT_EQ(fsyncs, 2);
  EXPECT_EQ(dirSyncs, 1);
}
