// Guards against: a save file that differs from the format by a byte (member order, whitespace,
// missing byte-order mark, fewer than 100 jewel groups, gaps in design numbers, members that
// must not be kept); a check digest over the wrong text; a reader that depends on member order,
// accepts a missing member, a non-integer, an out-of-range value or a bad design count, takes a
// member inside a nested value or an earlier copy of a repeated member for the file's own, or
// keeps a table whose files were changed; a first run that leaves no files or no flag; a lost
// preferences store that wipes designs still on disk.
#include <gtest/gtest.h>

#include <vector>

#include "storage_test_support.h"

using namespace storagetest;
using S = util_SaveData;

namespace {

// The save file text built independently of the writer, with the project's JSON writer.
std::string expectedText(int64_t unixtime, const std::vector<saveItemInfo>& designs) {
  // Callers compare the result byte for byte, so the order of these assignments is itself part of
  // the expectation: unixtime first, then each design's members, saveCnt last.
  Json j;
  j["unixtime"] = unixtime;
  for (size_t k = 0; k < designs.size(); ++k) {
    const saveItemInfo& r = designs[k];
    // Designs are numbered by their place in the vector, not by save slot. With k = 1 the base key
    // is "si1baseID", and jewel 5 of the first design gives "si0JW5scale".
    const std::string p = "si" + std::to_string(k);
    j[p + "baseID"] = r.baseID;
    j[p + "basecolorType"] = r.basecolorType;
    j[p + "baseColor1_r"] = r.baseColor1_r;
    j[p + "baseColor1_g"] = r.baseColor1_g;
    j[p + "baseColor1_b"] = r.baseColor1_b;
    j[p + "baseColor2_r"] = r.baseColor2_r;
    j[p + "baseColor2_g"] = r.baseColor2_g;
    j[p + "baseColor2_b"] = r.baseColor2_b;
    j[p + "baseColor3_r"] = r.baseColor3_r;
    j[p + "baseColor3_g"] = r.baseColor3_g;
    j[p + "baseColor3_b"] = r.baseColor3_b;
    j[p + "jitemCnt"] = r.jitemCnt;
    // The loop runs over the whole array and never looks at jitemCnt, so a design with 3 jewels
    // still contributes 100 groups, including whatever values the unused ones hold.
    for (int jj = 0; jj < 100; ++jj) {
      const saveJewelInfo& w = r.structJewelArr[size_t(jj)];
      const std::string q = p + "JW" + std::to_string(jj);
      j[q + "itemID"] = w.itemID;
      j[q + "icolt"] = w.itemColortype;
      j[q + "scale"] = w.scale;
      j[q + "rotate"] = w.rotate;
      j[q + "posX"] = w.posX;
      j[q + "posY"] = w.posY;
      j[q + "icol1_r"] = w.itemColor1_r;
      j[q + "icol1_g"] = w.itemColor1_g;
      j[q + "icol1_b"] = w.itemColor1_b;
    }
  }
  j["saveCnt"] = designs.size();
  return j.dump();
}

// Gives each test an empty temporary directory, reset static state and a preferences store opened
// there. The save table is static and outlives the fixture, hence the reset on both sides of a
// test.
class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    ASSERT_TRUE(prefs.open(dir));
  }
  void TearDown() override { restoreStatics(); }
  // Fills a slot and marks it occupied without touching g_saveCnt. Tests that save afterwards
  // therefore expect the written count to come from the occupied slots.
  void put(int32_t slot, const saveItemInfo& r) {
    S::g_saveItemInfoArr[size_t(slot)] = r;
    S::g_dataExist[size_t(slot)] = 1;
  }
  std::string saveFile() const { return tmp.read(S::FILENAME_SAVEDATA); }
  std::string chkFile() const { return tmp.read(S::FILENAME_CHK); }

  // Members are constructed in declaration order, and dir is built from tmp.path(), so tmp has to
  // stay above it.
  TempDir tmp;
  DataDir dir{tmp.path()};
  Preferences prefs;
};

TEST_F(SaveFile, FirstRunWritesAnEmptyPairAndSetsTheFlag) {
  ASSERT_TRUE(S::initData(dir, prefs));
  const std::string text = "{\"unixtime\":" + std::to_string(kNow) + ",\"saveCnt\":0}";
  EXPECT_EQ(saveFile(), kBom + text);
  EXPECT_EQ(chkFile(), kBom + checkOf(text));
  EXPECT_EQ(S::g_saveCnt, 0);
  // A second store opened on the same directory sees only what reached the disk; asking prefs
  // would also pass for a value held in memory.
  Preferences reread;
  ASSERT_TRUE(reread.open(dir));
  EXPECT_EQ(reread.getInt(S::KEY_KeyInitFile), 1) << "the flag must be flushed, not only set";
  EXPECT_FALSE(tmp.exists(std::string(S::FILENAME_SAVEDATA) + ".new"));
}

TEST_F(SaveFile, WritesDesignsByteForByteRenumberedWithAllJewelGroups) {
  saveItemInfo a = sampleRecord(10004, 3, 1), b = sampleRecord(10002, 0, 2);
  a.structJewelArr[5].scale = 777;  // left over beyond jitemCnt: written as it stands
  a.structJewelArr[0].itemColor2_g = 9;
  a.goodCnt = 5;
  a.infoNo = 99;
  // Slots 4 and 11 leave gaps before and between the designs, yet the expected text numbers them
  // si0 and si1, in slot order.
  put(4, a);
  put(11, b);
  ASSERT_TRUE(S::saveData(dir));

  const std::string text = expectedText(kNow, {a, b});
  ASSERT_EQ(saveFile(), kBom + text);
  EXPECT_EQ(chkFile(), kBom + checkOf(text));
  // Each design has 12 members of its own (base ID, colour type, nine colour channels, jewel
  // count) plus 100 groups of 9, which makes 912. The other 2 are unixtime and saveCnt, so two
  // designs give 1826.
  EXPECT_EQ(Json::parse(text).size(), 2u + 912u * 2u);
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_EQ(Json::parse(text)["si0JW5scale"], 777);
  EXPECT_EQ(Json::parse(text)["si1baseID"], 10002);

  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveCnt, 2);
  EXPECT_EQ(S::g_dataExist[0], 1);
  EXPECT_EQ(S::g_dataExist[1], 1);
  EXPECT_EQ(S::g_dataExist[4], 0) << "designs reload into slots 0.. without gaps";
  saveItemInfo back = S::g_saveItemInfoArr[0];
  EXPECT_EQ(back.structJewelArr[0].itemColor2_g, 0) << "the second jewel colour is not kept";
  EXPECT_EQ(back.goodCnt, 0);
  EXPECT_EQ(back.infoNo, 0);
  // Fields the file does not carry are zeroed in the original, so the whole-record comparison
  // below checks every field that should survive the round trip.
  a.structJewelArr[0].itemColor2_g = 0;
  for (auto& w : a.structJewelArr) w.itemColor2_r = 0;
  a.goodCnt = 0;
  a.infoNo = 0;
  EXPECT_EQ(back, a);
}

TEST_F(SaveFile, ReaderLooksMembersUpByKey) {
  // Members reversed, whitespace between them and an unknown member: order does not matter.
  Json ordered = Json::parse(expectedText(5, {sampleRecord(10001, 2, 3)}));
  // Starting with the unknown member lets each later one be added with a leading comma, with no
  // special case for the first.
  std::string text = "{ \"extra\": 1";
  std::vector<std::pair<std::string, Json>> members;
  for (auto& [k, v] : ordered.items()) members.emplace_back(k, v);
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    text += ",\n \"" + it->first + "\" : " + it->second.dump();
  text += "}";
  writePair(tmp, text);
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveCnt, 1);
  EXPECT_EQ(S::g_saveItemInfoArr[0].structJewelArr[1].posY, sampleRecord(10001, 2, 3).structJewelArr[1].posY);
}

TEST_F(SaveFile, ReaderRejectsMalformedFilesAndClearsTheTable) {
  const std::string good = expectedText(5, {sampleRecord(10001, 2, 3)});
  auto with = [&](const std::string& key, const std::string& value) {
    Json j = Json::parse(good);
    std::string t = j.dump();
    const std::string needle = "\"" + key + "\":" + j[key].dump();
    t.replace(t.find(needle), needle.size(), "\"" + key + "\":" + value);
    return t;
  };
  auto without = [&](const std::string& key) {
    Json j = Json::parse(good);
    j.erase(key);
    return j.dump();
  };
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"missing jewel member", without("si0JW99icol1_b")},
      {"missing unixtime", without("unixtime")},
      {"missing saveCnt", without("saveCnt")},
      {"float value", with("si0JW0scale", "1.5")},
      {"exponent value", with("si0JW0scale", "1e3")},
      {"text value", with("si0baseID", "\"10001\"")},
      {"above int32", with("si0JW0posX", "2147483648")},
      {"below int32", with("si0JW0posX", "-2147483649")},
      {"saveCnt above 20", with("saveCnt", "21")},
      {"negative saveCnt", with("saveCnt", "-1")},
      {"saveCnt beyond the designs", with("saveCnt", "2")},
      {"not an object", "[1,2]"},
      {"not JSON", "{\"unixtime\":1,"},
      {"object value", with("si0baseID", "{\"si0baseID\":10001}")},
      {"array value", with("si0JW0posX", "[1]")},
      {"null value", with("si0JW0posX", "null")},
      {"a member only inside a nested object", "{\"x\":{\"unixtime\":1}," + without("unixtime").substr(1)},
      {"a later non-integer copy of a member", good.substr(0, good.size() - 1) + ",\"si0baseID\":true}"},
      {"text after the object", good + "x"},
      {"two objects", good + good},
  };
  for (const Case& c : cases) {
    S::resetState();
    put(7, sampleRecord(10003, 1));
    writePair(tmp, c.text);
    EXPECT_FALSE(restart(tmp)) << c.what;
    EXPECT_EQ(S::g_saveCnt, 0) << c.what;
    EXPECT_EQ(S::countExist(S::MAXSaveCnt), 0) << c.what;
    EXPECT_EQ(S::g_saveItemInfoArr[0], saveItemInfo{}) << c.what;
    EXPECT_EQ(saveFile(), kBom + c.text) << c.what << ": a failed load leaves the files alone";
  }
  // A member named twice takes its last value, as a JSON document would.
  writePair(tmp, good.substr(0, good.size() - 1) + ",\"si0JW0posX\":77}");
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveItemInfoArr[0].structJewelArr[0].posX, 77);
  // The ends of the 32-bit range are values like any other.
  writePair(tmp, with("si0JW0posX", "-2147483648"));
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_saveItemInfoArr[0].structJewelArr[0].posX, INT32_MIN);
}

TEST_F(SaveFile, ChangedOrMismatchedFilesFailTheDigestAndStartEmpty) {
  put(0, sampleRecord(10001, 4));
  ASSERT_TRUE(S::saveData(dir));
  const std::string save = saveFile(), chk = chkFile();
  // The quoted key and its colon take 13 characters, so digit is the index of the value's first
  // character.
  const size_t digit = save.find("\"si0JW0posY\":") + 13;
  // The added space goes just before the closing brace, so the text is still valid JSON with the
  // same values and only the digest can tell it apart. The foreign check file holds a well-formed
  // digest, but of the text {}.
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"one digit changed", [&] { tmp.write(S::FILENAME_SAVEDATA, std::string(save).replace(digit, 1, "9")); }},
      {"whitespace added", [&] { tmp.write(S::FILENAME_SAVEDATA, std::string(save).insert(save.size() - 1, " ")); }},
      {"check file deleted", [&] { std::filesystem::remove(tmp.file(S::FILENAME_CHK)); }},
      {"check file of another save", [&] { tmp.write(S::FILENAME_CHK, kBom + checkOf("{}")); }},
      {"save file deleted", [&] { std::filesystem::remove(tmp.file(S::FILENAME_SAVEDATA)); }},
  };
  for (const Case& c : cases) {
    // Both files are put back first, so each case starts from a matching pair and carries only its
    // own change.
    tmp.write(S::FILENAME_SAVEDATA, save);
    tmp.write(S::FILENAME_CHK, chk);
    c.change();
    // A missing save file counts as empty text, so a load that recreated it would show up as a
    // difference.
    const std::string before = (tmp.exists(S::FILENAME_SAVEDATA) ? saveFile() : "") + "|" + chkFile();
    // restart sets the first-run flag to 1 before loading. That is why a bad pair is a failure
    // here, whereas with the flag at 0 it is replaced by an empty one.
    EXPECT_FALSE(restart(tmp)) << c.what;
    EXPECT_EQ(S::g_saveCnt, 0) << c.what;
    EXPECT_EQ(S::countExist(S::MAXSaveCnt), 0) << c.what;
    EXPECT_EQ((tmp.exists(S::FILENAME_SAVEDATA) ? saveFile() : "") + "|" + chkFile(), before) << c.what;
  }
}

TEST_F(SaveFile, BaseIdZeroLoadsValuesButLeavesTheSlotFree) {
  // The file's saveCnt is 2, but only the second design counts as present. It stays in slot 1
  // rather than moving down, and g_saveCnt becomes 1.
  writePair(tmp, expectedText(5, {sampleRecord(0, 2, 1), sampleRecord(10005, 1, 2)}));
  ASSERT_TRUE(restart(tmp));
  EXPECT_EQ(S::g_dataExist[0], 0);
  EXPECT_EQ(S::g_dataExist[1], 1);
  EXPECT_EQ(S::g_saveCnt, 1);
  EXPECT_EQ(S::g_saveItemInfoArr[0].jitemCnt, 2);
}

TEST_F(SaveFile, LostPreferencesKeepDesignsThatVerify) {
  put(0, sampleRecord(10001, 4));
  ASSERT_TRUE(S::saveData(dir));
  const std::string save = saveFile();

  // Clears the table in memory, so the design found after initData can only have come from the
  // files.
  S::resetState();
  std::filesystem::remove(tmp.file(Preferences::kFileName));
  Preferences fresh;  // the store was lost: the first-run flag reads 0
  ASSERT_TRUE(fresh.open(dir));
  ASSERT_TRUE(S::initData(dir, fresh));
  EXPECT_EQ(S::g_saveCnt, 1);
  EXPECT_EQ(saveFile(), save);
  EXPECT_EQ(fresh.getInt(S::KEY_KeyInitFile), 1);

  // Files that do not verify are not designs the app wrote: a first run replaces them.
  tmp.write(S::FILENAME_CHK, kBom + "0");
  S::resetState();
  std::filesystem::remove(tmp.file(Preferences::kFileName));
  // A new object is needed because fresh already holds the flag as 1, which would make this an
  // ordinary load instead of a first run.
  Preferences again;
  ASSERT_TRUE(again.open(dir));
  ASSERT_TRUE(S::initData(dir, again));
  EXPECT_EQ(S::g_saveCnt, 0);
  EXPECT_EQ(saveFile(), kBom + "{\"unixtime\":" + std::to_string(kNow) + ",\"saveCnt\":0}");
}

}  // namespace
