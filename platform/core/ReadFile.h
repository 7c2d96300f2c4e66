#pragma once
// Reads a whole file into memory; the error names the file.
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Result.h"

Result<std::string> readWholeFile(const std::string& path);

// A file of settings or data read and handed to `parse` (text -> Result<T>): `whatIsIt` names
// the file in a read failure ("cannot read " + whatIsIt + " " + path), and a parse failure
// gets the path in front.
template <class Parse>
auto loadJson(const std::string& path, const std::string& whatIsIt, Parse parse) -> decltype(parse(std::string())) {
  auto text = readWholeFile(path);
  if (!text) return Error{"cannot read " + whatIsIt + " " + path};
  auto parsed = parse(text.value());
  if (!parsed) return Error{path + ": " + parsed.error()};
  return parsed;
}

// `text` as a JSON object; else the error `notAnObject`, or for text that is not JSON at all
// "not valid JSON at line L, column C: what the parser expected".
Result<Json> parseJsonObject(const std::string& text, const std::string& notAnObject);
