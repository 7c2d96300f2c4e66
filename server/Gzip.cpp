/*
 * Compresses a whole reply body in memory with zlib and reads an Accept-Encoding value to decide
 * whether gzip may be sent.
 */
#include "server/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

Result<std::string> Gzip::compress(std::string_view data) {
  z_stream z{};
  // 15 window bits, +16 for the gzip wrapper instead of zlib's.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Error{"gzip: deflateInit2 failed"};
  // The bound is asked for after deflateInit2 because it depends on the stream's settings; with
  // that much room a single Z_FINISH call can end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Freed before rc is checked, so the failure path releases zlib's state too.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return Error{"gzip: deflate did not finish"};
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
    // The first gzip token decides: "gzip;q=0.5" gives true, "gzip;q=0" false.
    if (token.rfind("gzip;q=", 0) == 0) return std::strtod(token.c_str() + 7, nullptr) > 0;
    pos = end + 1;
  }
  return false;
}
