/*
 * Answers web requests from a folder of files. Opening the folder resolves its path once, links
 * included, and checks for index.html. Each later request is checked first as text, segment by
 * segment, then on disk, where its resolved path must still lie under the resolved root. Only then
 * are the type, the cache rule and the compressed or plain variant chosen, and the file is read in
 * full for that one reply. No state changes after opening.
 */
#include "server/http/StaticSite.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>

#include "platform/core/ReadFile.h"
#include "server/base/Gzip.h"

namespace fs = std::filesystem;

namespace {
std::string lower(std::string s) {
  // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
  // char above 0x7F may be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}
bool regularFile(const fs::path& p) {
  // The error_code form turns a missing or unreadable path into false where the other overload
  // would throw.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}
}  // namespace

Result<StaticSite> StaticSite::open(const std::string& dir) {
  std::error_code ec;
  // The root must be canonical because get() compares it, as a string prefix, with the canonical
  // path of each file.
  const fs::path root = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(root, ec)) return Error{"--web: no such folder: " + dir};
  if (!regularFile(root / "index.html")) return Error{"--web: " + dir + " has no index.html (run make web)"};
  return StaticSite(root.string());
}

std::string StaticSite::contentType(const std::string& fileName) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  const std::string ext = lower(fs::path(fileName).extension().string());
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

bool StaticSite::contentHashed(const std::string& fileName) {
  static const std::regex hashed(R"(.*\.[0-9a-f]{12}\.[A-Za-z0-9]+)");
  // The whole name must match, with lower-case hex only: "app.0123456789ab.js" does,
  // "app.0123456789AB.js" and "app.js" do not.
  return std::regex_match(fileName, hashed);
}

HttpReply StaticSite::get(const std::string& path, const std::string& acceptEncoding) const {
  HttpReply notFound = HttpReply::text(404, "not found\n", "text/plain; charset=utf-8");
  if (path.empty() || path[0] != '/') return notFound;
  std::string rel = path == "/" ? "index.html" : path.substr(1);
  if (rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos) return notFound;
  // The "<=" allows one more turn at the very end, so a trailing slash is seen as an empty
  // segment: for "a/" the second turn has start 2, equal to the size, and refuses it.
  for (size_t start = 0; start <= rel.size();) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string seg = rel.substr(start, end - start);
    if (seg.empty() || seg[0] == '.') return notFound;  // also "." and ".."
    start = end + 1;
  }
  const fs::path file = fs::path(root_) / rel;
  if (!regularFile(file)) return notFound;
  // A link inside the folder may not lead out of it.
  std::error_code ec;
  const std::string real = fs::canonical(file, ec).string();
  // The added "/" keeps a sibling folder out: with root "/srv/web", "/srv/web2/x" shares the bare
  // prefix but fails here.
  if (ec || real.compare(0, root_.size() + 1, root_ + "/") != 0) return notFound;

  HttpReply r;
  const std::string name = file.filename().string();
  r.contentType = contentType(name);
  r.headers.emplace_back("Cache-Control", contentHashed(name) ? "public, max-age=31536000, immutable" : "no-cache");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  const fs::path gz = file.string() + ".gz";
  const bool haveGz = regularFile(gz);
  // Plain replies carry Vary too, or a shared cache could hand one variant to clients that asked
  // for the other.
  if (haveGz) r.headers.emplace_back("Vary", "Accept-Encoding");
  const bool sendGz = haveGz && Gzip::accepted(acceptEncoding);
  auto body = readWholeFile((sendGz ? gz : file).string());
  // The file passed the checks above but can still vanish or be unreadable by now, hence 500 and
  // not 404.
  if (!body) return HttpReply::text(500, "cannot read " + rel + "\n", "text/plain; charset=utf-8");
  if (sendGz) r.contentEncoding = "gzip";
  r.status = 200;
  r.body = std::make_shared<const std::string>(std::move(body.value()));
  return r;
}
