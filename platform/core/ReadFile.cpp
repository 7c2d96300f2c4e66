#include "platform/core/ReadFile.h"

#include <fstream>
#include <sstream>

Result<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read " + path};
  in.seekg(0, std::ios::end);
  // Read in one piece at the size the file has; what a file without a size (a pipe) or one that
  // grew meanwhile holds beyond it is read as a stream.
  std::string out;
  if (const std::streamoff size = in.tellg(); size > 0) {
    out.resize(size_t(size));
    in.seekg(0);
    in.read(out.data(), size);
    out.resize(size_t(in.gcount()));
  } else {
    in.clear();  // a pipe cannot seek
    in.seekg(0);
    in.clear();
  }
  if (in.bad()) return Error{"cannot read " + path};
  if (in && in.peek() != std::char_traits<char>::eof()) {
    std::stringstream rest;
    rest << in.rdbuf();
    out += rest.str();
  }
  if (in.bad()) return Error{"cannot read " + path};
  return out;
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
