/*
 * Turns form fields into a post body and judges a URL by its text alone, without using the
 * network. urlProblem() names the first problem it meets, refused() wraps such a failure in a
 * finished request, and describe() puts it into words. All of them are static and keep no state
 * between calls.
 */
#include <cctype>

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
        // c is unsigned, so a byte of 0x80 or more gives an index from 8 to 15, not a negative
        // one. A space becomes %20, not '+'.
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& field : fields) {
    // The fields a = "1 2" and b = "" give a=1%202&b= with the '=' kept for the empty value.
    if (!out.empty()) out += '&';
    escape(out, field.first);
    out += '=';
    escape(out, field.second);
  }
  return out;
}

HttpFailure HttpClient::urlProblem(const std::string& url) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return HttpFailure::kMalformedUrl;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return HttpFailure::kMalformedUrl;
    scheme += static_cast<char>(std::tolower(c));
  }
  const size_t hostStart = colon + 3;
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  const std::string authority =
      url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
  // An authority of user@host:80 leaves host:80. The port stays on, so a leading ':' below means
  // that the host name is missing.
  const std::string host = authority.substr(authority.find('@') == std::string::npos ? 0 : authority.find('@') + 1);
  if (host.empty() || host[0] == ':') return HttpFailure::kMalformedUrl;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return HttpFailure::kMalformedUrl;
  // Checked last, so a bad form outranks a foreign scheme: ftp without a host is malformed, ftp
  // with one is unsupported.
  if (scheme != "http" && scheme != "https") return HttpFailure::kUnsupportedScheme;
  return HttpFailure::kNone;
}

const char* HttpClient::describe(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::kNone:
      return "no failure";
    case HttpFailure::kMalformedUrl:
      return "malformed URL";
    case HttpFailure::kUnsupportedScheme:
      return "unsupported scheme";
    case HttpFailure::kUnreachableHost:
      return "unreachable host";
    case HttpFailure::kRefused:
      return "refused connection";
    case HttpFailure::kTimedOut:
      return "time-out";
    case HttpFailure::kUnexpectedReply:
      return "unexpected reply";
  }
  return "unexpected reply";
}

std::shared_ptr<HttpRequest> HttpClient::refused(const std::string& url, HttpFailure failure) {
  auto r = std::make_shared<HttpRequest>();
  // Already done, so the caller sees the failure without a poll.
  r->done = true;
  r->networkError = true;
  r->failure = failure;
  r->error = url;
  return r;
}
