/*
 * Reads files and parses JSON objects, handing failures back as Result errors.
 */
#include "platform/core/ReadFile.h"

#include <fstream>
#include <sstream>

Result<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path};
  std::stringstream ss;
  // An empty file sets the fail bit on ss, not on in, so it yields an empty string, not an error.
  ss << in.rdbuf();
  if (in.bad()) return Error{"cannot read " + path};
  return ss.str();
}

Result<Json> parseJsonObject(const std::string& text, const std::string& notAnObject) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Error{notAnObject};
  return j;
}
