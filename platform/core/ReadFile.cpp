#include "platform/core/ReadFile.h"

#include <fstream>
#include <sstream>

Result<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path};
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return Error{"cannot read " + path};
  return ss.str();
}

Result<Json> parseJsonObject(const std::string& text, const std::string& notAnObject) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
    std::string what = e.what();
    const size_t at = what.find(" at line ");
    return Error{"not valid JSON" + (at == std::string::npos ? ": " + what : what.substr(at))};
  }
  if (!j.is_object()) return Error{notAnObject};
  return j;
}
