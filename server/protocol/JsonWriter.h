#pragma once
// Writes the members of a JSON object straight into a string, with no tree in between. Keys are
// program constants joined with decimal indexes ("jw" 3 "posX" 17), so they never need
// escaping; values are integers or plain ASCII texts without quotes or backslashes. The caller
// adds the braces, and keeps every key unique.
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  // One key part: a name or a decimal index.
  struct Part {
    Part(const char* s) : text(s) {}                                     // NOLINT: key parts read as plain arguments
    Part(std::string_view s) : text(s) {}                                // NOLINT
    Part(int n) : number(n), isNumber(true) {}                           // NOLINT
    Part(int64_t n) : number(n), isNumber(true) {}                       // NOLINT
    Part(size_t n) : number(static_cast<int64_t>(n)), isNumber(true) {}  // NOLINT
    std::string_view text;
    int64_t number = 0;
    bool isNumber = false;
  };

  template <class... Parts>
  void integer(int64_t value, Parts... key) {
    open({key...});
    appendNumber(value);
  }
  template <class... Parts>
  void text(std::string_view value, Parts... key) {
    open({key...});
    out_ += '"';
    out_ += value;
    out_ += '"';
  }

  // Starts the next member after members written elsewhere (a piece written in another call).
  void continueAfterMembers() { first_ = false; }

 private:
  void open(std::initializer_list<Part> key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    for (const Part& p : key) {
      if (p.isNumber) appendNumber(p.number);
      else out_ += p.text;
    }
    out_ += "\":";
  }
  void appendNumber(int64_t n) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, end);
  }

  std::string& out_;
  bool first_ = true;
};
