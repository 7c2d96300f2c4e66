#include "platform/HttpClient.h"

// Shared by the desktop and browser transports, so both send the same bytes (the server signs
// and checks the decoded fields, but tests compare bodies).
std::string HttpClient::formEncode(const FormFields& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto escape = [](std::string& out, const std::string& s) {
    for (unsigned char c : s) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_' || c == '~') {
        out += char(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& field : fields) {
    if (!out.empty()) out += '&';
    escape(out, field.first);
    out += '=';
    escape(out, field.second);
  }
  return out;
}
