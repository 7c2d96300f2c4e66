/*
 * Turns the settings file's JSON text into a Settings value and holds the one shared by the
 * running app. load() hands the text to parse(), which stops at the first broken rule; putting the
 * result into active() is left to the caller. One table ties keys to members, so parse() and
 * appKeys() both follow a key added there.
 */
#include "platform/core/Settings.h"

#include <cctype>
#include <utility>

#include "platform/core/Json.h"
#include "platform/core/ReadFile.h"
#include "platform/core/ShippedFiles.h"

namespace {
// An empty string passes, so parse() tests the length as well. The unsigned char matters:
// std::isalnum is undefined for negative values other than EOF.
bool allAlnum(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isalnum(c)) return false;
  return true;
}
// The range starts after the space (0x20), so a key holding a space is refused.
bool allPrintableAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}
// The "app" section: its texts, and the sibling apps' store pages by name.
const std::pair<const char*, std::string Settings::*> kAppTexts[] = {
    {"serverUrl", &Settings::serverUrl}, {"saveHash", &Settings::saveHash}, {"storeUrl", &Settings::storeUrl},
    {"reviewUrl", &Settings::reviewUrl}, {"newsUrl", &Settings::newsUrl},
};
constexpr const char* kSiblings = "siblings";
}  // namespace

std::vector<std::string> Settings::appKeys() {
  std::vector<std::string> keys;
  for (const auto& [key, member] : kAppTexts) keys.emplace_back(key);
  keys.emplace_back(kSiblings);
  return keys;
}

Result<std::string> Settings::defaultPath() { return ShippedFiles::find("settings.json"); }

Result<Settings> Settings::load(const std::string& path) {
  return loadJson(path, "the settings file", &Settings::parse);
}

Result<Settings> Settings::parse(const std::string& text) {
  auto parsed = parseJsonObject(text, "the settings are not a JSON object");
  if (!parsed) return Error{parsed.error()};
  const Json& j = parsed.value();
  Settings s;
  if (!j.contains("checkKey") || !j["checkKey"].is_string()) return Error{"\"checkKey\" is missing"};
  s.checkKey = j["checkKey"].get<std::string>();
  if (s.checkKey.size() != 20 || !allPrintableAscii(s.checkKey))
    return Error{"\"checkKey\" must be 20 printable ASCII characters"};
  // A file without "app" gets an empty object here, then fails below because an empty saveHash is
  // not 13 long.
  const Json app = j.value("app", Json::object());
  if (!app.is_object()) return Error{"\"app\" must be an object"};
  // A text that is absent or not a string just leaves its member empty.
  for (const auto& [key, member] : kAppTexts)
    if (app.contains(key) && app[key].is_string()) s.*member = app[key].get<std::string>();
  if (s.saveHash.size() != 13 || !allAlnum(s.saveHash))
    return Error{"\"app.saveHash\" must be 13 ASCII letters and digits"};
  if (app.contains(kSiblings) && app[kSiblings].is_object())
    for (auto& [name, url] : app[kSiblings].items())
      if (url.is_string()) s.siblingUrls[name] = url.get<std::string>();
  return s;
}

std::string Settings::sibling(const std::string& name) const {
  auto it = siblingUrls.find(name);
  return it == siblingUrls.end() ? std::string() : it->second;
}

// Holds empty texts until assigned; callers share this one object by reference.
Settings& Settings::active() {
  static Settings s;
  return s;
}
