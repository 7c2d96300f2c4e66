#pragma once
// Writes an HTML page straight into a string, like JsonWriter: markup the program spells out
// goes in as it is (raw), and every value goes through one escaping that is safe both in text
// and inside a double-quoted attribute (text, number). Nothing a request, the database or a
// settings file holds may reach raw().
#include <cstdint>
#include <string>
#include <string_view>

class HtmlWriter {
 public:
  explicit HtmlWriter(std::string& out) : out_(out) {}

  // Markup written as it is: program constants only.
  HtmlWriter& raw(std::string_view markup) {
    out_ += markup;
    return *this;
  }
  // A value, escaped.
  HtmlWriter& text(std::string_view value) {
    escape(value, out_);
    return *this;
  }
  HtmlWriter& number(int64_t n) {
    out_ += std::to_string(n);
    return *this;
  }

  // Appends `value` with & < > " ' as character references; C0 controls other than tab and
  // line feed, and DEL, are dropped (they have no place in a page and some parsers stop at them).
  static void escape(std::string_view value, std::string& out);
  static std::string escaped(std::string_view value) {
    std::string out;
    escape(value, out);
    return out;
  }

 private:
  std::string& out_;
};
