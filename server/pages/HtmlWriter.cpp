/*
 * Escapes a value in one pass over its bytes, appending to what the caller's string already holds.
 */
#include "server/pages/HtmlWriter.h"

void HtmlWriter::escape(std::string_view value, std::string& out) {
  out.reserve(out.size() + value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default: {
        const auto u = static_cast<unsigned char>(c);
        // Without the cast, UTF-8 bytes above 0x7f could be negative and be dropped as controls.
        if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7f) break;
        out += c;
      }
    }
  }
}
