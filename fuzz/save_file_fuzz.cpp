// The save-file reader on arbitrary save texts, each under a check file that verifies, so the
// bytes reach the parser: a load must never crash, and a table it accepts must write out and
// read back as the same table.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "FuzzSettings.h"
#include "storage/util_SaveData.h"

namespace {
using S = util_SaveData;

std::string& root() {
  static std::string dir;
  return dir;
}

// Each input starts from a data folder holding no more than the pair it writes: a rejected load
// sets the broken files aside there, and every later load would compare itself against the
// copies. An accepted load leaves exactly the pair (it drops what an unfinished save left), which
// the next input's pair overwrites; only after a rejected one is the folder emptied.
bool g_setAside = false;

void emptyRoot() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void writePair(const std::string& text) {
  const std::string bom(DataDir::kBom);
  std::ofstream(root() + "/" + S::FILENAME_SAVEDATA, std::ios::binary | std::ios::trunc) << bom << text;
  std::ofstream(root() + "/" + S::FILENAME_CHK, std::ios::binary | std::ios::trunc) << bom << S::checkText(text);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::useFixedSettings();
  // A memory file system when there is one: the load syncs the directory.
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "lumi-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  root() = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(root(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DataDir dir(root());
  S::resetState();
  if (std::exchange(g_setAside, false)) emptyRoot();
  writePair(std::string(reinterpret_cast<const char*>(data), size));
  if (!S::loadData(dir)) {
    g_setAside = true;
    return 0;
  }
  for (int32_t mark : S::g_dataExist)
    if (mark != 0 && mark != 1) std::abort();
  const std::string first = S::saveText(0);
  writePair(first);
  S::resetState();
  if (!S::loadData(dir) || S::saveText(0) != first) std::abort();
  return 0;
}
