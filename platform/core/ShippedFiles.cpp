/*
 * Finds a shipped file by building an ordered list of folders and returning the first path in them
 * that exists. fromProcess() gathers the inputs, roots() turns them into folders and find() probes
 * those in order. Only fromProcess() reads the environment, so the other two can be run on Places
 * filled in by hand.
 */
#include "platform/core/ShippedFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// How far above the program a build tree's top may be (build/tests/<level>/test_x is two).
constexpr int kBuildTreeDepth = 4;

// An unset variable and one set to nothing both come back empty, so callers treat them alike.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::vector<std::string> splitColons(const std::string& list) {
  std::vector<std::string> out;
  size_t from = 0;
  // The last entry has no colon after it: find() gives npos, which min() turns into the list's
  // size. Empty entries are dropped, so "/a::/b" gives "/a" and "/b".
  while (from <= list.size()) {
    const size_t to = std::min(list.find(':', from), list.size());
    if (to > from) out.push_back(list.substr(from, to - from));
    from = to + 1;
  }
  return out;
}
}  // namespace

ShippedFiles::Places ShippedFiles::fromProcess() {
  Places p;
  p.overrideDir = env("LUMITROVE_DATA_DIR");
  std::error_code ec;
  // With an error code the call does not throw; where the link cannot be read, programDir stays
  // empty and roots() skips the folders derived from it.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) p.programDir = exe.parent_path().string();
  p.dataHome = env("XDG_DATA_HOME");
  if (p.dataHome.empty() && !env("HOME").empty()) p.dataHome = env("HOME") + "/.local/share";
  p.dataDirs = splitColons(env("XDG_DATA_DIRS"));
  if (p.dataDirs.empty()) p.dataDirs = {"/usr/local/share", "/usr/share"};
  return p;
}

std::vector<std::string> ShippedFiles::roots(const Places& places) {
  if (!places.overrideDir.empty()) return {places.overrideDir};
  std::vector<std::string> out;
  auto add = [&out](const fs::path& dir) {
    // Repeats are found by comparing normalized text. Symbolic links are not resolved, so two
    // names for one folder are both kept.
    const std::string s = dir.lexically_normal().string();
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  };
  if (!places.programDir.empty()) {
    const fs::path program(places.programDir);
    add(program.parent_path() / "share/lumitrove");
    std::error_code ec;
    fs::path dir = program;
    // Step 0 is the program's own folder and step 4 the fourth above it: from /b/tests/unit, a
    // cache file in /b is found at step 2.
    for (int up = 0; up <= kBuildTreeDepth && !dir.empty(); ++up, dir = dir.parent_path()) {
      if (fs::exists(dir / "CMakeCache.txt", ec)) {
        add(dir / "share/lumitrove");
        break;
      }
      // The parent of the root is the root itself, so without this the loop would probe it again
      // until the steps ran out.
      if (dir == dir.root_path()) break;
    }
  }
  // The XDG rules: relative entries are to be ignored.
  if (fs::path(places.dataHome).is_absolute()) add(fs::path(places.dataHome) / "lumitrove");
  for (const auto& d : places.dataDirs)
    if (fs::path(d).is_absolute()) add(fs::path(d) / "lumitrove");
  return out;
}

Result<std::string> ShippedFiles::find(std::string_view relative, const Places& places) {
  const std::vector<std::string> dirs = roots(places);
  std::error_code ec;
  for (const auto& d : dirs) {
    const fs::path candidate = fs::path(d) / relative;
    // A folder that cannot be examined counts as not having the file, and the search goes on.
    if (fs::exists(candidate, ec)) return candidate.string();
  }
  // With the override set only one folder was tried, so the message names the variable to correct.
  if (!places.overrideDir.empty())
    return Error{"LUMITROVE_DATA_DIR=" + places.overrideDir + " has no " + std::string(relative) +
                 " (it names the folder that holds assets/ and settings.json)"};
  std::string looked;
  for (const auto& d : dirs) looked += (looked.empty() ? "" : ", ") + d;
  return Error{"cannot find Lumitrove's " + std::string(relative) + "; looked in " +
               (looked.empty() ? std::string("no folder") : looked) +
               " (install the package, or set LUMITROVE_DATA_DIR to the folder that holds it)"};
}
