#pragma once
// The app's settings: read from the settings file shipped with the app (config/settings.json),
// or from the file given with --settings. The check key and the save check text have no
// built-in value, so a missing or short one is a load error, never a silent default.
#include <map>
#include <string>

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
  // The settings file next to the sources (for tests and `make run`) or installed beside the binary.
  static std::string defaultPath();

  std::string sibling(const std::string& name) const;

  // The settings the running app uses: set once at start-up (tests set their own).
  static Settings& active();
};
