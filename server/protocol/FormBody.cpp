/*
 * Splits a form body at '&' and '=', decodes both halves and counts how often each name occurs.
 * The lookups consult the counts first, so a repeated name is refused although its first value is
 * still held.
 */
#include "server/protocol/FormBody.h"

#include <limits>

#include "server/base/DecimalInteger.h"

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// A malformed escape is kept literally; it can only make a field fail its own check.
std::string decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      // "%4A" gives 4 * 16 + 10 = 74, the letter J; the two digits are then skipped.
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

FormBody FormBody::parse(std::string_view body) {
  FormBody f;
  size_t pos = 0;
  // A last pass at pos == size() sees an empty pair, which is skipped; pos then moves past the end
  // and stops the loop.
  while (pos <= body.size()) {
    size_t amp = body.find('&', pos);
    if (amp == std::string_view::npos) amp = body.size();
    std::string_view pair = body.substr(pos, amp - pos);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      // Decoded before counting, so "a" and "%61" are the same name. Without '=' the whole pair is
      // the name and the value is empty.
      std::string name = decode(pair.substr(0, eq));
      std::string value = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
      // The first occurrence stores a value, so a name found in counts_ is also in fields_ and
      // at() finds it.
      if (++f.counts_[name] == 1) f.fields_[name] = std::move(value);
    }
    pos = amp + 1;
  }
  return f;
}

const std::string* FormBody::text(const std::string& name) const {
  auto c = counts_.find(name);
  if (c == counts_.end() || c->second != 1) return nullptr;
  return &fields_.at(name);
}

bool FormBody::parseInteger(std::string_view t, int64_t& out) { return parseDecimalInteger(t, out); }

Outcome<int64_t> FormBody::integer(const std::string& name, int64_t lo, int64_t hi) const {
  auto c = counts_.find(name);
  if (c == counts_.end()) return {DetailCode::kBadField, "field " + name + " is missing"};
  if (c->second != 1) return {DetailCode::kBadField, "field " + name + " is given more than once"};
  int64_t v = 0;
  if (!parseInteger(fields_.at(name), v)) return {DetailCode::kBadField, "field " + name + " is not an integer"};
  if (v < lo || v > hi)
    return {DetailCode::kBadField, "field " + name + " is outside " + std::to_string(lo) + ".." + std::to_string(hi)};
  return v;
}
