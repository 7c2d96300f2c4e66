// Guards against: a pair that fails to load being overwritten by the next save or by a
// first-run write with no copy kept; the originals being moved or changed, so that the next
// start's retry cannot succeed; every retry piling up another copy; a failed save leaving .new
// files behind for a later load to take up as a save the user was told had failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "storage/DesignRecord.h"
#include "storage_test_support.h"

using namespace storagetest;
using S = util_SaveData;

namespace {

const std::string kSave = S::FILENAME_SAVEDATA, kChk = S::FILENAME_CHK;

// The names of the kept copies in the directory, sorted.
std::vector<std::string> kept(const TempDir& tmp) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    if (e.path().filename().string().find(S::kKeptSuffix) != std::string::npos)
      out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> pendingFiles(const TempDir& tmp) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    if (e.path().filename().string().find(".new") != std::string::npos) out.push_back(e.path().filename().string());
  return out;
}

class FailedLoad : public ::testing::Test {
 protected:
  void SetUp() override { resetStatics(); }
  void TearDown() override { restoreStatics(); }
  void put(int32_t slot, const saveItemInfo& r) {
    S::g_saveItemInfoArr[size_t(slot)] = r;
    S::g_dataExist[size_t(slot)] = 1;
  }
  TempDir tmp;
  DataDir dir{tmp.path()};
};

TEST_F(FailedLoad, ABrokenPairIsKeptAsideOnceAndOutlivesTheNextSave) {
  put(0, sampleRecord(10001, 4));
  ASSERT_TRUE(S::saveData(dir));
  const std::string save = tmp.read(kSave), chk = tmp.read(kChk);
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    const char* reason;  // words the error (and so the log) must hold
  } cases[] = {
      {"digit changed", [&] { tmp.write(kSave, std::string(save).replace(save.find("10001"), 1, "2")); },
       "does not match its check file"},
      {"check file lost", [&] { std::filesystem::remove(tmp.file(kChk)); }, "check file"},
      {"save file lost", [&] { std::filesystem::remove(tmp.file(kSave)); }, "save file"},
      {"not JSON, with a check that fits", [&] { writePair(tmp, "{\"unixtime\":1,"); }, "not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& k : kept(tmp)) std::filesystem::remove(tmp.file(k));
    tmp.write(kSave, save);
    tmp.write(kChk, chk);
    c.breakIt();
    const bool hadSave = tmp.exists(kSave);
    const std::string brokenSave = hadSave ? tmp.read(kSave) : "", brokenChk = tmp.exists(kChk) ? tmp.read(kChk) : "";

    Status first = restart(tmp);
    ASSERT_FALSE(first);
    EXPECT_NE(first.error().find(c.reason), std::string::npos) << first.error();
    const auto copies = kept(tmp);
    ASSERT_EQ(copies.size(), (hadSave ? 1u : 0u) + (brokenChk.empty() ? 0u : 1u));
    EXPECT_NE(first.error().find(tmp.file(copies.back())), std::string::npos) << "the path of the copy is told";
    for (const auto& k : copies) EXPECT_EQ(tmp.read(k), k.rfind(kSave + ".", 0) == 0 ? brokenSave : brokenChk) << k;
    // The originals stay where they were, and a retry keeps no second copy.
    if (hadSave) {
      EXPECT_EQ(tmp.read(kSave), brokenSave);
    }
    EXPECT_FALSE(restart(tmp));
    EXPECT_EQ(kept(tmp), copies);

    // The next save replaces the pair; the copy stays.
    put(1, sampleRecord(10002, 1));
    ASSERT_TRUE(S::saveData(dir));
    EXPECT_EQ(kept(tmp), copies);
    ASSERT_TRUE(restart(tmp));
    EXPECT_EQ(S::g_saveCnt, 1);
  }
}

TEST_F(FailedLoad, AFirstRunKeepsABrokenPairBeforeWritingItsEmptyOne) {
  tmp.write(kSave, kBom + "{\"unixtime\":5,\"saveCnt\":0}");
  tmp.write(kChk, kBom + "0123");
  const std::string brokenSave = tmp.read(kSave);
  Preferences prefs;  // no first-run flag
  ASSERT_TRUE(prefs.open(dir));
  ASSERT_TRUE(S::initData(dir, prefs));
  const auto copies = kept(tmp);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(tmp.read(copies[1]), brokenSave);  // FILENAME_CHK… sorts before FILENAME_SAVEDATA…
  EXPECT_NE(tmp.read(kSave), brokenSave);
}

TEST_F(FailedLoad, AFailedSaveLeavesNoPendingFilesAndIsNeverTakenUpLater) {
  put(0, sampleRecord(10001, 2));
  ASSERT_TRUE(S::saveData(dir));
  const std::string tableA = canonical();
  struct Fault {
    const char* step;
    std::string name;
  } faults[] = {{"write", kSave + ".new"},
                {"flush", kSave + ".new"},
                {"write", kChk + ".new"},
                {"flush", kChk + ".new"},
                {"rename", kSave}};
  for (const Fault& f : faults) {
    SCOPED_TRACE(std::string(f.step) + " " + f.name);
    tmp.write(kSave + ".new", "stale");  // left by an earlier cut save
    DataDir::setFaultHook(
        [&](std::string_view step, std::string_view name) { return !(step == f.step && name == f.name); });
    put(1, sampleRecord(10002, 3));
    EXPECT_FALSE(S::saveData(dir));
    DataDir::setFaultHook({});
    EXPECT_TRUE(pendingFiles(tmp).empty()) << pendingFiles(tmp).front();

    // The main pair breaks afterwards: the table the user was told had failed does not come back.
    const std::string good = tmp.read(kSave);
    tmp.write(kSave, good + " ");
    EXPECT_FALSE(restart(tmp));
    tmp.write(kSave, good);
    ASSERT_TRUE(restart(tmp));
    EXPECT_EQ(canonical(), tableA);

    // And the next try goes through.
    put(1, sampleRecord(10002, 3));
    ASSERT_TRUE(S::saveData(dir));
    S::g_dataExist[1] = 0;
    ASSERT_TRUE(S::saveData(dir));
    for (const auto& k : kept(tmp)) std::filesystem::remove(tmp.file(k));
  }
}

// A save cut off by a kill, before the user could see any answer, is a save that did not fail:
// beside a broken main pair its .new pair is taken up.
TEST_F(FailedLoad, APendingPairOfACutSaveReplacesABrokenMainPair) {
  put(0, sampleRecord(10001, 2));
  const std::string text = S::saveText(kNow);
  tmp.write(kSave + ".new", kBom + text);
  tmp.write(kChk + ".new", kBom + checkOf(text));
  tmp.write(kSave, kBom + "garbage");
  tmp.write(kChk, kBom + "0");
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveCnt, 1);
  EXPECT_TRUE(pendingFiles(tmp).empty());
}

}  // namespace
