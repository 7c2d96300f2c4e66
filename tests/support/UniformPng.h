#pragma once
// Writes a PNG of one colour at any size in a fraction of a second and a small file: the rows
// are all the same, so one block of rows is compressed once with a full flush (which resets
// the compressor) and its bytes are repeated. A 20000 x 20000 picture takes about 2 MB.
// With `truncateTo` > 0 the file is cut after that many bytes, as a broken download would be.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumitest {

inline void writeUniformPng(const std::string& path, uint32_t w, uint32_t h, const uint8_t rgba[4],
                            size_t truncateTo = 0) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xff));
  };
  auto chunk = [&](const char* type, const std::string& data) {
    be32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  std::string ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter method, no interlace
  chunk("IHDR", ihdr);

  // One row: filter byte 0, then the pixels.
  std::string row(1 + size_t(w) * 4, '\0');
  for (size_t x = 0; x < w; ++x) std::copy(rgba, rgba + 4, row.begin() + 1 + long(x) * 4);
  const uint32_t blockRows = std::max<uint32_t>(1, std::min<uint32_t>(h, uint32_t((4u << 20) / row.size())));
  std::string block;
  for (uint32_t i = 0; i < blockRows; ++i) block += row;

  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  auto compress = [&](const std::string& in, int flush) {
    std::string res;
    std::vector<Bytef> buf(1 << 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    do {
      z.next_out = buf.data();
      z.avail_out = uInt(buf.size());
      deflate(&z, flush);
      res.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
    return res;
  };
  const std::string blockBytes = compress(block, Z_FULL_FLUSH);
  const uint32_t fullBlocks = h / blockRows, rest = h % blockRows;
  std::string idat("\x78\x01", 2);
  uLong adler = adler32(0, nullptr, 0);
  const uLong blockAdler = adler32(1, reinterpret_cast<const Bytef*>(block.data()), uInt(block.size()));
  for (uint32_t i = 0; i < fullBlocks; ++i) {
    idat += blockBytes;
    adler = adler32_combine(adler, blockAdler, z_off_t(block.size()));
  }
  if (rest > 0) {
    const std::string tail = block.substr(0, size_t(rest) * row.size());
    idat += compress(tail, Z_FULL_FLUSH);
    adler = adler32_combine(adler, adler32(1, reinterpret_cast<const Bytef*>(tail.data()), uInt(tail.size())),
                            z_off_t(tail.size()));
  }
  idat += compress("", Z_FINISH);
  deflateEnd(&z);
  be32(idat, uint32_t(adler));
  chunk("IDAT", idat);
  chunk("IEND", "");
  if (truncateTo > 0 && truncateTo < out.size()) out.resize(truncateTo);
  std::ofstream f(path, std::ios::binary);
  f.write(out.data(), std::streamsize(out.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace lumitest
