#pragma once
// The app's settings: read from the settings file shipped with the app (Settings::defaultPath()),
// or from the file given with --settings. The check key and the save check text have no
// built-in value, so a missing or short one is a load error, never a silent default.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Result.h"

struct Settings {
  std::string serverUrl;  // base URL ending in "/tiara/"
  std::string checkKey;   // exactly 20 ASCII characters, shared with the data server
  std::string saveHash;   // exactly 13 ASCII letters and digits
  std::string storeUrl;
  std::string reviewUrl;
  std::string newsUrl;
  std::map<std::string, std::string> siblingUrls;  // by app name: "Pebblefern", ...

  static Result<Settings> load(const std::string& path);
  static Result<Settings> parse(const std::string& text);
  // The shipped settings file (see ShippedFiles: the installed share/lumitrove/settings.json,
  // or config/settings.json of the sources for a build-tree run); the error names where it
  // was looked for.
  static Result<std::string> defaultPath();

  std::string sibling(const std::string& name) const;
  // The keys of the file's "app" section that parse() reads; the server, which shares the
  // file, counts them as known.
  static std::vector<std::string> appKeys();

  // The settings the running app uses: set once at start-up (tests set their own).
  static Settings& active();
};
