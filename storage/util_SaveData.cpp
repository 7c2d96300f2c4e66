#include "storage/util_SaveData.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/util/util.h"
#include "platform/Engine.h"
#include "platform/core/Md5.h"
#include "platform/core/Settings.h"
#include "storage/DesignForms.h"

int32_t util_SaveData::g_isStart = 0;
int32_t util_SaveData::g_saveCnt = 0;
std::array<int32_t, util_SaveData::MAXSaveCnt> util_SaveData::g_dataExist{};
std::array<saveItemInfo, util_SaveData::MAXSaveCnt> util_SaveData::g_saveItemInfoArr{};
int32_t util_SaveData::g_TtrEnd = 0;

namespace {

std::string& lastErrorText() {
  static std::string text;
  return text;
}

bool remember(const Status& st) {
  lastErrorText() = st ? std::string() : st.error();
  return bool(st);
}

struct Table {
  std::array<int32_t, util_SaveData::MAXSaveCnt> exist{};
  std::array<saveItemInfo, util_SaveData::MAXSaveCnt> records;
};

// Reads a save file's text over `table` (records beyond the file's count keep their values).
Status parseInto(const std::string& text, Table& table) {
  const auto obj = DesignForms::SaveFile::parse(text);
  if (!obj.isObject()) return Error{"the save file is not a JSON object"};
  auto n = DesignForms::readSaveInt(obj, "saveCnt");
  if (!n) return Error{n.error()};
  if (*n < 0 || *n > util_SaveData::MAXSaveCnt)
    return Error{"the save file claims " + std::to_string(*n) + " designs; at most " +
                 std::to_string(util_SaveData::MAXSaveCnt) + " fit"};
  if (auto t = DesignForms::readSaveInt(obj, "unixtime"); !t) return Error{t.error()};
  for (int32_t i = 0; i < *n; ++i) {
    bool exists = false;
    if (Status st = DesignForms::readSaveMembers(obj, i, table.records[size_t(i)], exists); !st) return st;
    if (exists) table.exist[size_t(i)] = 1;
  }
  return Status::success();
}

std::string pending(const char* name) { return std::string(name) + util_SaveData::kPendingSuffix; }

struct Pair {
  std::string save, chk;
};

// "YYYYMMDD-HHMMSS" of the app's clock (local wall-clock seconds, shown as they are).
std::string stamp(int64_t seconds) {
  const std::time_t t = std::time_t(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// The stamps of the pairs kept so far, from the names of the kept files in the directory.
std::vector<std::string> keptStamps(const DataDir& dir, const std::vector<const char*>& names) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir.root().empty() ? "." : dir.root(), ec)) {
    const std::string name = e.path().filename().string();
    for (const char* base : names) {
      const std::string prefix = std::string(base) + util_SaveData::kKeptSuffix;
      if (name.rfind(prefix, 0) == 0) out.push_back(name.substr(prefix.size()));
    }
  }
  return out;
}

// The failed save leaves nothing a later load could take for a finished save.
void dropPending(const DataDir& dir) {
  const std::string saveNew = pending(util_SaveData::FILENAME_SAVEDATA), chkNew = pending(util_SaveData::FILENAME_CHK);
  for (const std::string& stale : {saveNew, chkNew, saveNew + ".tmp", chkNew + ".tmp"}) (void)dir.remove(stale);
}

}  // namespace

const std::string& util_SaveData::lastError() { return lastErrorText(); }

bool util_SaveData::initData() {
  Engine& e = Engine::current();
  return remember(initData(e.dataDir(), e.prefs()));
}
bool util_SaveData::saveData() { return remember(saveData(Engine::current().dataDir())); }
bool util_SaveData::loadData() { return remember(loadData(Engine::current().dataDir())); }

void util_SaveData::clearTable() {
  g_saveCnt = 0;
  g_dataExist.fill(0);
  // Assigned from one empty record, so each record keeps its jewel storage (a clear runs on
  // every load that fails).
  static const saveItemInfo kEmpty{};
  for (auto& r : g_saveItemInfoArr) r = kEmpty;
}

int32_t util_SaveData::countExist(int32_t slots) {
  int32_t n = 0;
  for (int32_t i = 0; i < slots && i < MAXSaveCnt; ++i) n += g_dataExist[size_t(i)] > 0 ? 1 : 0;
  return n;
}

void util_SaveData::resetState() {
  g_isStart = 0;
  g_TtrEnd = 0;
  clearTable();
  lastErrorText().clear();
}

Status util_SaveData::initData(const DataDir& dir, Preferences& prefs) {
  g_dataExist.fill(0);
  for (auto& r : g_saveItemInfoArr) r.structJewelArr.assign(saveItemInfo::kJewelSlots, saveJewelInfo{});
  if (prefs.getInt(KEY_KeyInitFile, 0) == 0) {
    // A lost preferences store must not wipe designs that are still on disk and verify.
    if (!loadData(dir)) {
      if (Status st = saveData(dir); !st) return st;
    }
    prefs.setInt(KEY_KeyInitFile, 1);
    if (Status st = prefs.flush(); !st) return st;
  } else if (Status st = loadData(dir); !st) {
    return st;
  }
  g_saveCnt = countExist(MAXSaveCnt);
  return Status::success();
}

std::string util_SaveData::saveText(int32_t unixtime) {
  std::string out;
  out.reserve(64 + size_t(countExist(MAXSaveCnt)) * 24000);  // a design of 100 jewels takes about 20 kB
  out += "{\"unixtime\":";
  DesignForms::appendInt(out, unixtime);
  int32_t k = 0;
  for (int32_t s = 0; s < MAXSaveCnt; ++s) {
    if (g_dataExist[size_t(s)] <= 0) continue;
    DesignForms::appendSaveMembers(out, k, g_saveItemInfoArr[size_t(s)]);
    ++k;
  }
  out += ",\"saveCnt\":";
  DesignForms::appendInt(out, k);
  out += '}';
  return out;
}

std::string util_SaveData::checkText(std::string_view text) { return md5Hex({Settings::active().saveHash, text}); }

Result<std::string> util_SaveData::keepAside(const DataDir& dir) {
  return keepAside(dir, {FILENAME_SAVEDATA, FILENAME_CHK});
}

Result<std::string> util_SaveData::keepAside(const DataDir& dir, const std::vector<const char*>& names) {
  std::vector<std::pair<const char*, std::string>> files;
  for (const char* name : names) {
    if (!dir.exists(name)) continue;
    auto bytes = dir.readBytes(name);
    if (!bytes) return Error{bytes.error()};
    files.emplace_back(name, std::move(bytes.value()));
  }
  if (files.empty()) return std::string();
  const auto keptName = [](const char* name, const std::string& st) { return std::string(name) + kKeptSuffix + st; };
  // Each start retries the load; the same broken pair is kept once.
  for (const std::string& st : keptStamps(dir, names)) {
    bool same = true;
    for (const auto& [name, bytes] : files) {
      auto kept = dir.readBytes(keptName(name, st));
      same = same && kept && kept.value() == bytes;
    }
    if (same) return dir.path(keptName(files.front().first, st));
  }
  const std::string base = stamp(util::GetUnixTimeNOW());
  std::string st = base;
  const auto taken = [&](const std::string& at) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return dir.exists(keptName(n, at)); });
  };
  for (int n = 2; taken(st); ++n) st = base + "-" + std::to_string(n);
  for (const auto& [name, bytes] : files)
    if (Status w = dir.writeBytes(keptName(name, st), bytes); !w) return Error{w.error()};
  return dir.path(keptName(files.front().first, st));
}

Status util_SaveData::saveData(const DataDir& dir) {
  const std::string text = saveText(util::GetUnixTimeNOW());
  const std::string saveNew = pending(FILENAME_SAVEDATA), chkNew = pending(FILENAME_CHK);
  const auto failed = [&dir](Status st) {
    dropPending(dir);
    return st;
  };
  // The digest is taken on another thread while this one writes and flushes the text: the
  // flush waits for the disk longer than the digest takes. Every file step stays on this
  // thread, in the same order. A future of std::async waits for its thread when it goes, so
  // `text` outlives the digest on every path.
  std::future<std::string> digest;
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  try {
    digest = std::async(std::launch::async, [&text] { return checkText(text); });
  } catch (const std::system_error&) {  // no thread to be had: taken below
  }
#endif
  // Two flushed files and one directory sync: a load verifies every pair, so the staged
  // files need no temporary names of their own.
  if (Status st = dir.stageText(saveNew, text); !st) return failed(st);
  if (Status st = dir.stageText(chkNew, digest.valid() ? digest.get() : checkText(text)); !st) return failed(st);
  // Commit point: from here on a load finds the new table, through the mixed pair if need be.
  if (Status st = dir.rename(saveNew, FILENAME_SAVEDATA); !st) return failed(st);
  (void)dir.rename(chkNew, FILENAME_CHK);
  // Done only once the renames are durable: before that a power cut may bring back the old table.
  return dir.sync();
}

Status util_SaveData::loadData(const DataDir& dir) {
  Status st = loadPair(dir);
  if (st || (!dir.exists(FILENAME_SAVEDATA) && !dir.exists(FILENAME_CHK))) return st;
  // The files that failed are copied aside before a save or a first-run write replaces them.
  auto kept = keepAside(dir);
  const std::string where = kept ? "the files are kept as " + kept.value() + " and its check file"
                                 : "they could not be copied aside: " + kept.error();
  SDL_Log("save data: cannot load: %s; %s", st.error().c_str(), where.c_str());
  return Error{st.error() + "; " + where};
}

Status util_SaveData::loadPair(const DataDir& dir) {
  g_dataExist.fill(0);
  const std::string saveNew = pending(FILENAME_SAVEDATA), chkNew = pending(FILENAME_CHK);
  const Pair candidates[] = {
      {FILENAME_SAVEDATA, FILENAME_CHK},
      {saveNew, chkNew},
      {FILENAME_SAVEDATA, chkNew},
      {saveNew, FILENAME_CHK},
  };
  const Pair* chosen = nullptr;
  std::string text;
  for (const Pair& p : candidates) {
    auto save = dir.readText(p.save);
    if (!save) continue;
    auto chk = dir.readText(p.chk);
    if (!chk || chk.value() != checkText(save.value())) continue;
    chosen = &p;
    text = std::move(save.value());
    break;
  }
  if (!chosen) {
    clearTable();
    if (!dir.exists(FILENAME_SAVEDATA)) return Error{"the save file " + dir.path(FILENAME_SAVEDATA) + " is missing"};
    if (!dir.exists(FILENAME_CHK)) return Error{"the check file " + dir.path(FILENAME_CHK) + " is missing"};
    return Error{"the save file does not match its check file"};
  }

  Table table;
  table.records = g_saveItemInfoArr;
  if (Status st = parseInto(text, table); !st) {
    clearTable();
    return st;
  }
  g_dataExist = table.exist;
  g_saveItemInfoArr = std::move(table.records);

  // Finish a save that was cut off between its renames, then drop what an unfinished save left.
  // A failure here changes nothing that was loaded: the next load recovers the same pair.
  if (chosen->save != FILENAME_SAVEDATA && !dir.rename(chosen->save, FILENAME_SAVEDATA)) return Status::success();
  if (chosen->chk != FILENAME_CHK && !dir.rename(chosen->chk, FILENAME_CHK)) return Status::success();
  for (const std::string& stale : {saveNew, chkNew, saveNew + ".tmp", chkNew + ".tmp"}) (void)dir.remove(stale);
  (void)dir.sync();
  return Status::success();
}

Json util_SaveData::toJson() {
  Json slots = Json::array();
  for (int32_t s = 0; s < MAXSaveCnt; ++s) {
    if (g_dataExist[size_t(s)] <= 0) continue;
    const saveItemInfo& r = g_saveItemInfoArr[size_t(s)];
    Json jewels = Json::array();
    for (int32_t j = 0; j < r.jitemCnt && size_t(j) < r.structJewelArr.size(); ++j) {
      const saveJewelInfo& w = r.structJewelArr[size_t(j)];
      jewels.push_back({{"itemID", w.itemID},
                        {"itemColortype", w.itemColortype},
                        {"scale", w.scale},
                        {"posX", w.posX},
                        {"posY", w.posY},
                        {"rotate", w.rotate},
                        {"itemColor1", Json::array({w.itemColor1_r, w.itemColor1_g, w.itemColor1_b})},
                        {"itemColor2", Json::array({w.itemColor2_r, w.itemColor2_g, w.itemColor2_b})}});
    }
    slots.push_back({{"slot", s},
                     {"baseID", r.baseID},
                     {"basecolorType", r.basecolorType},
                     {"baseColor1", Json::array({r.baseColor1_r, r.baseColor1_g, r.baseColor1_b})},
                     {"baseColor2", Json::array({r.baseColor2_r, r.baseColor2_g, r.baseColor2_b})},
                     {"baseColor3", Json::array({r.baseColor3_r, r.baseColor3_g, r.baseColor3_b})},
                     {"jitemCnt", r.jitemCnt},
                     {"jewels", jewels}});
  }
  return {{"saveCnt", g_saveCnt}, {"dataExist", g_dataExist}, {"slots", slots}};
}
