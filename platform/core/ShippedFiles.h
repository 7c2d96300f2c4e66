#pragma once
// The read-only files Lumitrove ships with, shared by the app and the data server: the art
// folder "assets" (pictures and "assets/catalogue.json") and the default settings
// "settings.json". They sit together in one folder laid out as an installed
// <prefix>/share/lumitrove, found in this order:
//   1. $LUMITROVE_DATA_DIR when set: then it is the only place looked, so a mistyped folder
//      is reported instead of quietly giving way to an installed copy;
//   2. <program folder>/../share/lumitrove, the installed layout (any prefix, also moved);
//   3. <build folder>/share/lumitrove, for a program run from its CMake build tree (the nearest
//      folder above the program's own that holds CMakeCache.txt); the build links the sources'
//      art and settings there. It comes before the XDG folders so that a build uses its own
//      art even where a package is installed;
//   4. $XDG_DATA_HOME/lumitrove (by default ~/.local/share/lumitrove);
//   5. <each $XDG_DATA_DIRS entry>/lumitrove (by default /usr/local/share, /usr/share). The
//      browser build packs its files into /usr/share/lumitrove for this step.
// No path is compiled in. Users' own files (saves, preferences) live elsewhere (DataDir).
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

struct ShippedFiles {
  // The inputs of the search; fromProcess() reads them from the environment and /proc.
  struct Places {
    std::string overrideDir;            // $LUMITROVE_DATA_DIR; empty when unset
    std::string programDir;             // folder of the running program; empty when unknown
    std::string dataHome;               // $XDG_DATA_HOME, else $HOME/.local/share
    std::vector<std::string> dataDirs;  // $XDG_DATA_DIRS, else /usr/local/share, /usr/share
  };
  static Places fromProcess();

  // The folders searched, in order, without repeats.
  static std::vector<std::string> roots(const Places& places);
  // The path of `relative` (e.g. "assets" or "settings.json") in the first folder that has
  // it; else an error that names every folder looked in.
  static Result<std::string> find(std::string_view relative, const Places& places);
  static Result<std::string> find(std::string_view relative) { return find(relative, fromProcess()); }
};
