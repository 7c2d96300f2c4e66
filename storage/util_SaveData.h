#pragma once
// The save-slot table and its two files in the persistent data directory: the save file, one
// compact JSON object of integers holding every existing design, and the check file, the MD5
// of the save check text (Settings::saveHash) followed by the save file's text. Static state,
// one table per process.
//
// A save writes both files under the names FILE.new (each through a temporary name, flushed and
// renamed), then renames the save file into place (the commit point) and then the check file.
// A load takes the first pair that verifies: the current pair, the .new pair, then the two mixed
// pairs that a cut between the final renames (or their reordering on power loss) leaves behind,
// so a save cut off at any moment leaves either the old table or the new one. Files written
// without the .new step (the plain pair) load as they are. A failed save removes its .new
// files, so a pair the user was told had failed is never taken up by a later load.
//
// A pair that fails to load is copied aside first, as FILE.kept-YYYYMMDD-HHMMSS beside each
// file, before anything can overwrite it; the originals stay in place for the next start's
// retry. The reason and the copies' paths go to the log; the user sees only the load failure.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DataDir.h"
#include "platform/core/Json.h"
#include "platform/core/Preferences.h"
#include "platform/core/Result.h"
#include "storage/saveItemInfo.h"

class util_SaveData {
 public:
  static constexpr int32_t MAXSaveCnt = 20;
  static constexpr int32_t nowMaxSaveCnt = 6;
  static constexpr const char* FILENAME_SAVEDATA = "FILENAME_SAVEDATA";
  static constexpr const char* FILENAME_CHK = "FILENAME_CHK";
  static constexpr const char* KEY_KeyInitFile = "strKeyInitFile";
  static constexpr const char* KEY_KeyTtrEnd = "strKeyTtrEnd";
  static constexpr const char* kPendingSuffix = ".new";
  static constexpr const char* kKeptSuffix = ".kept-";

  static int32_t g_isStart;
  static int32_t g_saveCnt;
  static std::array<int32_t, MAXSaveCnt> g_dataExist;
  static std::array<saveItemInfo, MAXSaveCnt> g_saveItemInfoArr;
  static int32_t g_TtrEnd;

  // On the running engine's data directory and preferences store; the reason of the last
  // failure is in lastError().
  static bool initData();
  static bool saveData();
  static bool loadData();
  static const std::string& lastError();

  // The same on a given directory and store.
  static Status initData(const DataDir& dir, Preferences& prefs);
  static Status saveData(const DataDir& dir);
  static Status loadData(const DataDir& dir);

  // Copies the save and check files (those that exist) aside under time-stamped names and
  // returns the copy of the save file, or of the check file when only that exists (empty when
  // neither does). A pair already kept with the same bytes is not copied again.
  static Result<std::string> keepAside(const DataDir& dir);
  // The same for the named files of the data directory (the kept design, for one).
  static Result<std::string> keepAside(const DataDir& dir, const std::vector<const char*>& names);

  // The save file's text (without the byte-order mark) for the current table.
  static std::string saveText(int32_t unixtime);
  // The check file's text for a save file's text.
  static std::string checkText(std::string_view saveText);

  // The load itself, without keeping a failed pair aside.
  static Status loadPair(const DataDir& dir);

  // 20 zeroed records with fresh jewel arrays, all marks 0, g_saveCnt 0.
  static void clearTable();
  // Existence marks greater than 0 among the first `slots` save slots.
  static int32_t countExist(int32_t slots);
  // The state at process start (tests).
  static void resetState();
  // The table for scripts: the count, the marks and the records of the marked slots.
  static Json toJson();
};
