#include "platform/core/Md5.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/core/Hex.h"

// RFC 1321, computed here so the app needs no crypto library (the browser build has none).
// MD5 only checks save files and signs requests the server checks the same way; it protects
// nothing secret.
namespace {
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// One step of a round: F is the round's function of b, c, d; m[g] the message word.
#define LUMI_MD5_STEP(F, a, b, c, d, g, i) ((a) = (b) + rotl((a) + (F) + kK[i] + m[g], kShift[i]))

void block(std::array<uint32_t, 4>& h, const unsigned char* p) {
  uint32_t m[16];
  std::memcpy(m, p, sizeof m);  // little-endian words on every target we build for
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  // Written out step by step: the rotation of a, b, c, d is in the argument order, so nothing
  // moves between registers and the compiler sees every index as a constant.
  for (int i = 0; i < 16; i += 4) {
    LUMI_MD5_STEP((b & c) | (~b & d), a, b, c, d, i, i);
    LUMI_MD5_STEP((a & b) | (~a & c), d, a, b, c, i + 1, i + 1);
    LUMI_MD5_STEP((d & a) | (~d & b), c, d, a, b, i + 2, i + 2);
    LUMI_MD5_STEP((c & d) | (~c & a), b, c, d, a, i + 3, i + 3);
  }
  for (int i = 16; i < 32; i += 4) {
    LUMI_MD5_STEP((d & b) | (~d & c), a, b, c, d, (5 * i + 1) & 15, i);
    LUMI_MD5_STEP((c & a) | (~c & b), d, a, b, c, (5 * i + 6) & 15, i + 1);
    LUMI_MD5_STEP((b & d) | (~b & a), c, d, a, b, (5 * i + 11) & 15, i + 2);
    LUMI_MD5_STEP((a & c) | (~a & d), b, c, d, a, (5 * i + 16) & 15, i + 3);
  }
  for (int i = 32; i < 48; i += 4) {
    LUMI_MD5_STEP(b ^ c ^ d, a, b, c, d, (3 * i + 5) & 15, i);
    LUMI_MD5_STEP(a ^ b ^ c, d, a, b, c, (3 * i + 8) & 15, i + 1);
    LUMI_MD5_STEP(d ^ a ^ b, c, d, a, b, (3 * i + 11) & 15, i + 2);
    LUMI_MD5_STEP(c ^ d ^ a, b, c, d, a, (3 * i + 14) & 15, i + 3);
  }
  for (int i = 48; i < 64; i += 4) {
    LUMI_MD5_STEP(c ^ (b | ~d), a, b, c, d, (7 * i) & 15, i);
    LUMI_MD5_STEP(b ^ (a | ~c), d, a, b, c, (7 * i + 7) & 15, i + 1);
    LUMI_MD5_STEP(a ^ (d | ~b), c, d, a, b, (7 * i + 14) & 15, i + 2);
    LUMI_MD5_STEP(d ^ (c | ~a), b, c, d, a, (7 * i + 21) & 15, i + 3);
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
}
#undef LUMI_MD5_STEP
}  // namespace

std::string md5Hex(std::string_view text) { return md5Hex({text}); }

std::string md5Hex(std::initializer_list<std::string_view> pieces) {
  std::array<uint32_t, 4> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  // Whole blocks are digested where they lie; only a block that straddles two pieces is
  // gathered in `tail` first.
  unsigned char tail[128] = {};
  size_t n = 0;  // bytes gathered in tail
  uint64_t total = 0;
  for (std::string_view piece : pieces) {
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    size_t left = piece.size();
    total += left;
    if (n > 0) {
      const size_t take = left < 64 - n ? left : 64 - n;
      std::memcpy(tail + n, p, take);
      n += take, p += take, left -= take;
      if (n < 64) continue;
      block(h, tail);
      n = 0;
    }
    for (; left >= 64; left -= 64, p += 64) block(h, p);
    std::memcpy(tail, p, left);
    n = left;
  }
  // The tail: the rest, a 1 bit, zeros, and the length in bits (little-endian), in one or two blocks.
  std::memset(tail + n, 0, sizeof tail - n);
  tail[n] = 0x80;
  const size_t tailLen = n < 56 ? 64 : 128;
  const uint64_t bits = total * 8;
  for (int i = 0; i < 8; ++i) tail[tailLen - 8 + size_t(i)] = (unsigned char)(bits >> (8 * i));
  for (size_t off = 0; off < tailLen; off += 64) block(h, tail + off);
  unsigned char digest[16];
  for (int i = 0; i < 16; ++i) digest[i] = (unsigned char)((h[size_t(i / 4)] >> (8 * (i % 4))) & 0xff);
  return hexLower(digest, sizeof digest);
}
