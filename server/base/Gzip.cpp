#include "server/base/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {
// Level 1. Measured on a listing page of 6 designs (20 kB of JSON): level 1 gives 6.4 kB in a
// third of level 6's time (5.1 kB); a gallery page (18 kB of HTML) 3.9 kB against 3.5 kB.
// A page is compressed on the request path, once per page and version, and under a day's
// writes a busy page is rebuilt twice a second: at level 6 that costs more CPU than the
// listings that share it, for a fifth fewer bytes.
constexpr int kLevel = 1;
}  // namespace

Result<std::string> Gzip::compress(std::string_view data) {
  z_stream z{};
  // 15 window bits, +16 for the gzip wrapper instead of zlib's.
  if (deflateInit2(&z, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Error{"gzip: deflateInit2 failed"};
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return Error{"gzip: deflate did not finish"};
  return out;
}

Result<Gzip::Segment> Gzip::segment(std::string_view data) {
  z_stream z{};
  // Negative window bits: raw deflate, no wrapper; frame() adds gzip's.
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Error{"gzip: deflateInit2 failed"};
  Segment s;
  s.deflated.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(s.deflated.data());
  z.avail_out = static_cast<uInt>(s.deflated.size());
  // A sync flush ends on a byte boundary with a non-final empty stored block, so blocks of
  // another stream may follow.
  int rc = deflate(&z, Z_SYNC_FLUSH);
  const bool whole = rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  s.deflated.resize(z.total_out);
  deflateEnd(&z);
  if (!whole) return Error{"gzip: deflate did not take the whole segment"};
  s.crc = crc32(data);
  s.size = data.size();
  s.combine = static_cast<uint32_t>(crc32_combine_gen(static_cast<z_off_t>(data.size())));
  return s;
}

uint32_t Gzip::crc32(std::string_view data) {
  return static_cast<uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

namespace {
void appendLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
// Stored deflate blocks of `data` (each at most 65535 bytes), starting on a byte boundary;
// the last one is final when `final` is set.
void appendStored(std::string& out, std::string_view data, bool final) {
  do {
    const size_t n = std::min<size_t>(data.size(), 65535);
    const bool last = n == data.size();
    out += static_cast<char>(final && last ? 1 : 0);  // BFINAL, BTYPE 00, padding to the byte
    out += static_cast<char>(n & 0xff);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xff);
    out += static_cast<char>((~n >> 8) & 0xff);
    out.append(data.substr(0, n));
    data.remove_prefix(n);
  } while (!data.empty());
}
uint32_t crcOf(std::string_view s) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}
}  // namespace

Gzip::Frame Gzip::frame(std::string_view head, const Segment& shared, std::string_view tail) {
  Frame f;
  // Header: magic, deflate, no flags, no time, no extra flags, unknown OS.
  f.before.assign("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  if (!head.empty()) appendStored(f.before, head, false);
  appendStored(f.after, tail, true);
  // The head's CRC extended by the segment's (its operator made once), then by the tail's bytes.
  uLong crc = crc32_combine_op(crcOf(head), shared.crc, shared.combine);
  crc = ::crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size()));
  appendLe32(f.after, static_cast<uint32_t>(crc));
  appendLe32(f.after, static_cast<uint32_t>(head.size() + shared.size + tail.size()));
  return f;
}

Result<std::string> Gzip::decompress(std::string_view body) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return Error{"gzip: inflateInit2 failed"};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  std::string out;
  int rc = Z_OK;
  char buf[16384];
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  const bool ended = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!ended) return Error{"gzip: not one whole gzip stream"};
  return out;
}

bool Gzip::accepted(std::string_view value) {
  std::string v;
  for (char c : value)
    if (c != ' ' && c != '\t') v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t pos = 0;
  while (pos <= v.size()) {
    size_t end = std::min(v.find(',', pos), v.size());
    const std::string token = v.substr(pos, end - pos);
    if (token == "gzip") return true;
    if (token.rfind("gzip;q=", 0) == 0) return std::strtod(token.c_str() + 7, nullptr) > 0;
    pos = end + 1;
  }
  return false;
}
