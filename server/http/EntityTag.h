#pragma once
// HTTP entity tags for conditional GETs: the quoted tag of a representation, and whether a
// request's If-None-Match names it (so the reply is 304 Not Modified). If-None-Match is a list
// of tags or "*"; a weak tag (W/"...") matches its strong twin, as GET compares weakly.
#include <string>
#include <string_view>

class EntityTag {
 public:
  // `opaque` must hold no '"' (e.g. hexadecimal digits and dashes).
  static std::string quoted(std::string_view opaque);
  static bool matches(std::string_view ifNoneMatch, std::string_view quotedTag);
};
