// Guards against: a saved design that does not come back, to the fixed-point precision, after
// the process restarts and the user loads it from the list; a save file on disk that differs
// from the format in any member or whose check file does not verify; a tampered save file that
// loads, or that leaves the editor with designs, instead of "Data load failure"; a failed write
// that changes the files or shows no "Save failed"; a tampered pair that the next save
// overwrites with no copy kept, or whose reason is not in the log; a process killed in the middle of saves and
// deletes that leaves a table that does not load, or loads neither the old nor the new state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "AppRunner.h"
#include "platform/core/Md5.h"
#include "platform/core/Settings.h"

namespace {

// The three bytes that open both the save file and the check file. The checksum is taken over the
// text after them, which is why the tests cut the first 3 bytes before hashing.
const std::string kBom = "\xEF\xBB\xBF";

std::string slurp(const std::filesystem::path& p) {
  // Binary mode keeps the bytes exact for comparing and hashing. A file that cannot be opened
  // reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The prefix hashed in front of the save text, read from the default settings so that the tests
// can compute the check value themselves. If the settings do not load, the calling test is marked
// failed but runs on.
std::string saveHash() {
  auto s = Settings::load(Settings::defaultPath().value());
  EXPECT_TRUE(s) << s.error();
  return s ? s->saveHash : std::string();
}

// The value of a float after a save and a load: times 100000 in single precision, truncated,
// divided back.
float throughFile(double v) { return float(int32_t(float(v) * 100000.0f)) / 100000.0f; }

const Json* find(const AppRun& r, const char* key) {
  for (const Json& j : r.lines)
    if (j.contains(key)) return &j;
  return nullptr;
}

// Shared opening of the scripts: it starts the editor and places three jewels, with edits between
// the taps. It ends in a newline so commands can be appended, and starts with "wait 0.2", which
// one test below cuts off to put its own opening in front.
const char* kPlaceJewels =
    "wait 0.2\ntap onStart\nwait 0.3\ncall obj_selectPanel.onNextBtn\nwait 0.2\n"
    "tap jewel_100000\ndrag jewel_slot0 180 -90\ncall m_obj_tiaraPanel.onzoomBtn\n"
    "call m_obj_tiaraPanel.onLRoBtn\ntap jewel_100007\ncall m_obj_tiaraPanel.onRightBtn\n"
    "call m_obj_tiaraPanel.onupBtn\ntap jewel_100012\n";

TEST(StorageRoundTrip, ASavedDesignComesBackAfterARestartAndTheFileMatchesTheFormat) {
  AppRunner app("storage-roundtrip");
  // One run prints both views of the design: the editor's model with float values, and the save
  // table with the stored integers. The first is compared with the reloaded model, the second with
  // the file.
  auto saved = app.run(std::string(kPlaceJewels) + "print model\ncall go_Main.onSave\ntap doSave\nprint saves\n");
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const Json* before = find(saved, "jewels");
  const Json* table = find(saved, "slots");
  ASSERT_TRUE(before && table) << saved.out;
  ASSERT_EQ((*before)["jewels"].size(), 3u);
  ASSERT_EQ((*table)["saveCnt"], 1);

  // A new process on the same data folder, so the design can only come from the files. The message
  // panel is checked before the tap on onStart, since a failed load is reported at the start.
  auto loaded = app.run(
      "wait 0.2\nprint visible m_obj_msgPanel\ntap onStart\nwait 0.3\ncall go_Main.onLoad\n"
      "tap m_pref_loadItemPanel0/onSelect\ntap m_loadDataKakuninnPanel/selectItem2\nwait 0.2\nprint model\n");
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  ASSERT_EQ(loaded.lines.size(), 2u) << loaded.out;
  EXPECT_EQ(loaded.lines[0]["visible"], false) << "no load failure";
  const Json& after = loaded.lines[1];

  EXPECT_EQ(after["baseID"], (*before)["baseID"]);
  EXPECT_EQ(after["basecolorType"], (*before)["basecolorType"]);
  // Compared exactly, not within a tolerance: throughFile already applies the loss that the file
  // format causes, so a different rounding on save or load shows up here.
  for (const char* c : {"baseColor1", "baseColor2", "baseColor3"})
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(after[c][ch].get<float>(), throughFile((*before)[c][ch])) << c << ch;
  ASSERT_EQ(after["jewels"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Json &a = after["jewels"][i], &b = (*before)["jewels"][i];
    SCOPED_TRACE("jewel " + std::to_string(i));
    EXPECT_EQ(a["slot"], i);
    EXPECT_EQ(a["itemID"], b["itemID"]);
    EXPECT_EQ(a["itemColortype"], b["itemColortype"]);
    EXPECT_EQ(a["scale"].get<float>(), throughFile(b["scale"]));
    EXPECT_EQ(a["rotate"].get<float>(), throughFile(b["rotate"]));
    for (int k = 0; k < 2; ++k) EXPECT_EQ(a["pos"][k].get<float>(), throughFile(b["pos"][k]));
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(a["itemColor1"][ch].get<float>(), throughFile(b["itemColor1"][ch]));
    // The file has no member for alpha, so a loaded jewel colour comes back fully opaque.
    EXPECT_EQ(a["itemColor1"][3], 1.0);
  }
  // If the edits had done nothing, both jewels would sit at the same place and the round trip
  // would prove little about positions.
  EXPECT_NE((*before)["jewels"][0]["pos"], (*before)["jewels"][1]["pos"]) << "the edits reached the model";

  // The file on disk, member by member.
  const std::string file = slurp(app.dataDir() / "FILENAME_SAVEDATA");
  ASSERT_EQ(file.compare(0, 3, kBom), 0);
  const std::string text = file.substr(3);
  // The check file holds the mark and then the MD5 in hex of the prefix followed by the save text
  // without its own mark.
  EXPECT_EQ(slurp(app.dataDir() / "FILENAME_CHK"), kBom + md5Hex(saveHash() + text));
  const Json disk = Json::parse(text);
  // Parsing and writing out again gives the same text only if the file has no spaces or line
  // breaks between its members.
  EXPECT_EQ(disk.dump(), text) << "compact, with nothing but the members";
  const Json& rec = (*table)["slots"][0];
  // The expected members in file order. The save time cannot be known beforehand, so it is taken
  // from the file itself; for this member only the place and the integer type are really tested.
  std::vector<std::pair<std::string, Json>> want = {{"unixtime", disk["unixtime"]}};
  const std::pair<const char*, Json> design[] = {{"baseID", rec["baseID"]},
                                                 {"basecolorType", rec["basecolorType"]},
                                                 {"baseColor1_r", rec["baseColor1"][0]},
                                                 {"baseColor1_g", rec["baseColor1"][1]},
                                                 {"baseColor1_b", rec["baseColor1"][2]},
                                                 {"baseColor2_r", rec["baseColor2"][0]},
                                                 {"baseColor2_g", rec["baseColor2"][1]},
                                                 {"baseColor2_b", rec["baseColor2"][2]},
                                                 {"baseColor3_r", rec["baseColor3"][0]},
                                                 {"baseColor3_g", rec["baseColor3"][1]},
                                                 {"baseColor3_b", rec["baseColor3"][2]},
                                                 {"jitemCnt", rec["jitemCnt"]}};
  for (auto& [k, v] : design) want.emplace_back(std::string("si0") + k, v);
  // The file has rows for all 100 jewel places, however few are used: rows 0 to 2 come from the
  // table, rows 3 to 99 must be zeros. With the time, 12 design members, 9 members per row and the
  // count, that makes 1 + 12 + 900 + 1 = 914.
  for (int j = 0; j < 100; ++j) {
    const Json w = j < 3 ? rec["jewels"][size_t(j)] : Json();
    // Without ch the field itself is the value; with ch it is one channel of a colour array. An
    // unused row gives 0 for every field.
    auto val = [&](const char* field, int ch = -1) -> Json {
      if (w.is_null()) return 0;
      return ch < 0 ? w[field] : w[field][ch];
    };
    const std::string p = "si0JW" + std::to_string(j);
    want.insert(want.end(), {{p + "itemID", val("itemID")},
                             {p + "icolt", val("itemColortype")},
                             {p + "scale", val("scale")},
                             {p + "rotate", val("rotate")},
                             {p + "posX", val("posX")},
                             {p + "posY", val("posY")},
                             {p + "icol1_r", val("itemColor1", 0)},
                             {p + "icol1_g", val("itemColor1", 1)},
                             {p + "icol1_b", val("itemColor1", 2)}});
  }
  want.emplace_back("saveCnt", 1);
  // Must stop the test on a mismatch, because the loop below indexes want by the position in the
  // file.
  ASSERT_EQ(disk.size(), want.size());
  size_t i = 0;
  for (auto& [k, v] : disk.items()) {
    // Checks order as well as names, which works because Json hands the members back in the order
    // of the file.
    ASSERT_EQ(k, want[i].first) << "member " << i;
    EXPECT_EQ(v, want[i].second) << k;
    EXPECT_TRUE(v.is_number_integer()) << k;
    ++i;
  }
}

TEST(StorageRoundTrip, ATamperedSaveFileGivesDataLoadFailureAndAnEmptyList) {
  AppRunner app("storage-tamper");
  ASSERT_EQ(app.run(std::string(kPlaceJewels) + "call go_Main.onSave\ntap doSave\n").exitCode, 0);
  const auto path = app.dataDir() / "FILENAME_SAVEDATA";
  std::string file = slurp(path);
  const size_t at = file.find("\"si0JW0itemID\":100000");
  ASSERT_NE(at, std::string::npos);
  // The key with its quotes and colon takes 15 characters, so offset 20 is the last digit and
  // 100000 becomes 100001. The length is unchanged and the JSON stays valid, so only the check
  // file can reveal the change.
  file[at + 20] = '1';
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the app starts.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  const std::string chk = slurp(app.dataDir() / "FILENAME_CHK");

  auto r = app.run(
      "wait 0.2\nprint text m_obj_msgPanel/m_expText\nprint visible m_obj_msgPanel\nprint saves\n"
      "tap m_obj_msgPanel/hidePanl\ntap onStart\nwait 0.3\ncall go_Main.onLoad\nprint visible m_nodataText\n"
      "print visible m_pref_loadItemPanel0\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 5u) << r.out;
  EXPECT_EQ(r.lines[0]["text"], "Data load failure");
  EXPECT_EQ(r.lines[1]["visible"], true);
  EXPECT_EQ(r.lines[2]["saveCnt"], 0);
  EXPECT_TRUE(r.lines[2]["slots"].empty());
  EXPECT_EQ(r.lines[3]["visible"], true);
  EXPECT_EQ(r.lines[4]["visible"], false);
  // Compared inside EXPECT_TRUE so that a failure does not print two whole save files.
  EXPECT_TRUE(slurp(path) == file) << "a failed load leaves the files alone";
  EXPECT_EQ(slurp(app.dataDir() / "FILENAME_CHK"), chk);
}

TEST(StorageRoundTrip, ACorruptPairIsKeptBesideTheDataAfterTheNextSaveAndTheLogSaysWhy) {
  AppRunner app("storage-kept");
  ASSERT_EQ(app.run(std::string(kPlaceJewels) + "call go_Main.onSave\ntap doSave\n").exitCode, 0);
  const auto path = app.dataDir() / "FILENAME_SAVEDATA";
  std::string file = slurp(path);
  // A space before the closing brace leaves valid JSON with the same values; only the checksum no
  // longer fits.
  file.insert(file.size() - 1, " ");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  const std::string chk = slurp(app.dataDir() / "FILENAME_CHK");

  // The failed start, then a new design saved over the broken pair.
  auto r = app.run("wait 0.2\nprint text m_obj_msgPanel/m_expText\ntap m_obj_msgPanel/hidePanl\n" +
                   std::string(kPlaceJewels).substr(std::string("wait 0.2\n").size()) +
                   "call go_Main.onSave\ntap doSave\nprint saves\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u) << r.out;
  EXPECT_EQ(r.lines[0]["text"], "Data load failure");
  EXPECT_EQ(r.lines[1]["saveCnt"], 1);
  EXPECT_NE(r.err.find("does not match its check file"), std::string::npos) << r.err;

  // The copies carry a suffix that the test does not know, so they are found by prefix. rfind with
  // position 0 matches only at the start of the name.
  std::vector<std::filesystem::path> keptSave, keptChk;
  for (const auto& e : std::filesystem::directory_iterator(app.dataDir())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("FILENAME_SAVEDATA.kept-", 0) == 0) keptSave.push_back(e.path());
    if (name.rfind("FILENAME_CHK.kept-", 0) == 0) keptChk.push_back(e.path());
  }
  // Exactly one copy of each: the save and its check file must be kept as a pair, or the copy
  // could not be checked later.
  ASSERT_EQ(keptSave.size(), 1u);
  ASSERT_EQ(keptChk.size(), 1u);
  EXPECT_TRUE(slurp(keptSave[0]) == file) << "the broken save file is kept as it was";
  EXPECT_EQ(slurp(keptChk[0]), chk);
  EXPECT_NE(r.err.find(keptSave[0].string()), std::string::npos) << "the log names the copy: " << r.err;
  EXPECT_FALSE(slurp(path) == file) << "the save replaced the broken pair";
}

TEST(StorageRoundTrip, AWriteThatFailsShowsSaveFailedAndKeepsTheFiles) {
  AppRunner app("storage-unwritable");
  ASSERT_EQ(app.run(std::string(kPlaceJewels) + "call go_Main.onSave\ntap doSave\n").exitCode, 0);
  // Taken before the folder below blocks writing, as the state that both failed operations must
  // leave behind.
  const std::string save = slurp(app.dataDir() / "FILENAME_SAVEDATA"), chk = slurp(app.dataDir() / "FILENAME_CHK");
  // Root writes through file modes, so block the name the save stages its file under.
  std::filesystem::create_directory(app.dataDir() / "FILENAME_SAVEDATA.new");

  // Tries a save and then a delete, since both have to write the table. The count is printed after
  // each: it must stay 1 in the running app too, not only on disk, so a failed write may neither
  // add nor remove an entry there.
  auto r = app.run(std::string(kPlaceJewels) +
                   "call go_Main.onSave\ntap doSave\nprint text m_obj_msgPanel/m_expText\nprint saves\n"
                   "tap m_obj_msgPanel/hidePanl\ncall go_Main.onLoad\ntap m_pref_loadItemPanel0/onDelItem\n"
                   "tap delItem2\nprint text m_obj_msgPanel/m_expText\nprint visible m_pref_loadItemPanel0\n"
                   "print saves\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 5u) << r.out;
  EXPECT_EQ(r.lines[0]["text"], "Save failed");
  EXPECT_EQ(r.lines[1]["saveCnt"], 1);
  EXPECT_EQ(r.lines[2]["text"], "Save failed");
  EXPECT_EQ(r.lines[3]["visible"], true);
  EXPECT_EQ(r.lines[4]["saveCnt"], 1);
  EXPECT_TRUE(slurp(app.dataDir() / "FILENAME_SAVEDATA") == save);
  EXPECT_EQ(slurp(app.dataDir() / "FILENAME_CHK"), chk);
}

TEST(StorageRoundTrip, AKillDuringSavesAndDeletesLeavesTheOldOrTheNewTable) {
  AppRunner app("storage-kill");
  auto first = app.run(std::string(kPlaceJewels) + "call go_Main.onSave\ntap doSave\nprint saves\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The entry in slot 0, which the loop never deletes; it has to survive each kill unchanged.
  const Json design = first.lines.at(0)["slots"][0];
  const std::string save = slurp(app.dataDir() / "FILENAME_SAVEDATA"), chk = slurp(app.dataDir() / "FILENAME_CHK");

  std::string loop = "wait 0.2\ntap onStart\nwait 0.3\n";
  // Each pass saves a second entry and deletes it again through panel 1. The count only has to be
  // high enough that the script is still running when the kill comes, at most 1.5 seconds after
  // the start.
  for (int i = 0; i < 3000; ++i)
    loop +=
        "call go_Main.onSave\ntap doSave\ncall go_Main.onLoad\ntap m_pref_loadItemPanel1/onDelItem\n"
        "tap delItem2\ncall obj_selectDataPanel.hidePanl\n";
  const std::string script = (app.workDir() / "loop.txt").string();
  std::ofstream(script) << loop;
  const std::string data = app.dataDir().string();

  // A fixed seed gives the same series of delays in each run of the test, though where in a write
  // the kill lands still depends on timing.
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Each round starts from the one design, so the loop moves between {X} and {X, empty}.
    std::ofstream(app.dataDir() / "FILENAME_SAVEDATA", std::ios::binary | std::ios::trunc) << save;
    std::ofstream(app.dataDir() / "FILENAME_CHK", std::ios::binary | std::ios::trunc) << chk;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child's output goes to /dev/null so that it does not mix with the test's own.
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(LUMITROVE_BIN, LUMITROVE_BIN, "--headless", "--data-dir", data.c_str(), "--script", script.c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without running the exit handlers or flushing
      // the buffers that the child copied from the test process.
      _exit(127);
    }
    usleep(std::uniform_int_distribution<useconds_t>(100000, 1500000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the process is really gone, so that the next start does not share the data
    // folder with it.
    waitpid(pid, &status, 0);
    // A normal exit means that the script ran out or the binary did not start; the round would
    // then pass without having tested a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the loop ended before the kill";

    auto r = app.run("wait 0.2\nprint visible m_obj_msgPanel\nprint saves\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << r.out;
    EXPECT_EQ(r.lines[0]["visible"], false) << "the table loads";
    const Json& table = r.lines[1];
    const int n = table["saveCnt"];
    // 1 is the table without the second entry, 2 the table with it; the kill may fall on either
    // side of a write.
    EXPECT_TRUE(n == 1 || n == 2) << table.dump();
    EXPECT_EQ(table["slots"][0], design) << "the design saved before survives";
    // Read after the restart, so this covers the files as the new start leaves them: save and
    // check file must agree again, wherever the kill fell.
    const std::string text = slurp(app.dataDir() / "FILENAME_SAVEDATA").substr(3);
    EXPECT_EQ(slurp(app.dataDir() / "FILENAME_CHK"), kBom + md5Hex(saveHash() + text));
  }
}

}  // namespace
