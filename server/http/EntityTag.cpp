/*
 * Wraps a tag in quotes, and scans a list of tags left to right without copying it, stopping at
 * the first match or malformed entry.
 */
#include "server/http/EntityTag.h"

#include <cassert>

std::string EntityTag::quoted(std::string_view opaque) {
  assert(opaque.find('"') == std::string_view::npos && "EntityTag::quoted: the tag must not hold a quote");
  return "\"" + std::string(opaque) + "\"";
}

bool EntityTag::matches(std::string_view list, std::string_view tag) {
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t' || list[at] == ',')) ++at;
    if (at >= list.size()) break;
    if (list[at] == '*') return true;
    // Only the list's side loses its weak prefix, so `tag` must come without one: W/"a1" is
    // compared as "a1", quotes included.
    if (list.compare(at, 2, "W/") == 0) at += 2;
    if (at >= list.size() || list[at] != '"') return false;  // not a list of tags: no match
    const size_t close = list.find('"', at + 1);
    if (close == std::string_view::npos) return false;
    if (list.substr(at, close + 1 - at) == tag) return true;
    at = close + 1;
  }
  return false;
}
