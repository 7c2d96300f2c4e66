#pragma once
// Byte-for-byte comparison with a file committed under tests/data/golden/. Run a test with
// LUMI_UPDATE_GOLDEN=1 to write the file from what the code produces now (after a deliberate
// change of a form), then review the difference in git before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace lumitest {

// In the sources the tests were built from (not from __FILE__, which a compiler cache may make
// relative to the build folder).
inline std::string goldenPath(const std::string& name) {
  return std::string(LUMITROVE_SOURCE_DIR) + "/tests/data/golden/" + name;
}

inline void expectGolden(const std::string& name, const std::string& bytes) {
  const std::string path = goldenPath(name);
  if (const char* update = std::getenv("LUMI_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden file " << path << " (write it with LUMI_UPDATE_GOLDEN=1)";
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (want == bytes) return;
  size_t at = 0;
  while (at < want.size() && at < bytes.size() && want[at] == bytes[at]) ++at;
  const auto around = [at](const std::string& s) { return s.substr(at < 40 ? 0 : at - 40, 100); };
  ADD_FAILURE() << name << " differs from its golden file at byte " << at << " (lengths " << bytes.size() << " and "
                << want.size() << ")\n  made: " << around(bytes) << "\n  kept: " << around(want);
}

inline std::string readGolden(const std::string& name) {
  std::ifstream in(goldenPath(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace lumitest
