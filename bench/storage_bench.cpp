// Rewriting the save files: saveData with six designs of 100 jewels each (build the text, digest
// it, write and flush both files, rename them into place, sync the directory), next to the same
// durable work done by hand on the same bytes (two files written and flushed, renamed, the
// directory flushed once), and to building the text alone.
//   storage_bench [--benchmark_...]   (writes under ./storage-bench-data, on the disk it runs on)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/DataDir.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

namespace {

using S = util_SaveData;

const DataDir& benchDir() {
  static const DataDir dir = [] {
    const auto p = std::filesystem::current_path() / "storage-bench-data";
    std::filesystem::create_directories(p);
    return DataDir(p.string());
  }();
  return dir;
}

void fillSixDesigns() {
  Settings::active() = Settings::load(Settings::defaultPath().value()).value();
  S::clearTable();
  for (int s = 0; s < S::nowMaxSaveCnt; ++s) {
    saveItemInfo& r = S::g_saveItemInfoArr[size_t(s)];
    r.baseID = 10000 + s;
    r.basecolorType = 3;
    r.baseColor1_r = 35294 + s;
    r.jitemCnt = 100;
    for (int j = 0; j < 100; ++j) {
      saveJewelInfo& w = r.structJewelArr[size_t(j)];
      w = {100000 + j, 1 + j % 3, 150000 + j, -3512345 + 97 * j, 10987654 - 31 * j, 4500000 + j, 3921, 29411, 100000};
    }
    S::g_dataExist[size_t(s)] = 1;
  }
}

void plainWrite(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

void plainRename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) std::abort();
}

void plainSyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

void BM_saveData(benchmark::State& state) {
  fillSixDesigns();
  for (auto _ : state)
    if (!S::saveData(benchDir())) state.SkipWithError("saveData failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(S::saveText(0).size()));
}

void BM_plainWriteFlushRename(benchmark::State& state) {
  fillSixDesigns();
  const std::string text = S::saveText(0);
  const std::string save = std::string(DataDir::kBom) + text, chk = std::string(DataDir::kBom) + S::checkText(text);
  const DataDir& d = benchDir();
  for (auto _ : state) {
    plainWrite(d.path("plain_SAVEDATA.new"), save);
    plainWrite(d.path("plain_CHK.new"), chk);
    plainRename(d.path("plain_SAVEDATA.new"), d.path("plain_SAVEDATA"));
    plainRename(d.path("plain_CHK.new"), d.path("plain_CHK"));
    plainSyncDir(d.root());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_saveTextAndDigestOnly(benchmark::State& state) {
  fillSixDesigns();
  for (auto _ : state) {
    std::string text = S::saveText(1700000000);
    benchmark::DoNotOptimize(S::checkText(text));
  }
}

BENCHMARK(BM_saveData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plainWriteFlushRename)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_saveTextAndDigestOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
