#pragma once
// Where a test finds the sources (fixtures, examples, deploy files), its build directory and the
// programs it runs. Every test source gets this header; the paths are compiled into one small
// generated file per build, never into the tests themselves, so a test's object is the same in
// every clone of the sources and the compiler cache serves it to all of them.
namespace lumi_test_paths {
extern const char* const kSourceDir;
extern const char* const kBinaryDir;
extern const char* const kAppBin;
extern const char* const kServerBin;
}  // namespace lumi_test_paths

#define LUMITROVE_SOURCE_DIR (::lumi_test_paths::kSourceDir)
#define LUMI_BINARY_DIR (::lumi_test_paths::kBinaryDir)
#define LUMITROVE_BIN (::lumi_test_paths::kAppBin)
#define LUMITROVE_SERVER_BIN (::lumi_test_paths::kServerBin)
