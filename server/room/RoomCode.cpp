#include "server/room/RoomCode.h"

#include <openssl/rand.h>

#include <cstdint>

namespace {
constexpr char kDigits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(sizeof(kDigits) == 33);
}  // namespace

Result<std::string> roomcode::make() {
  unsigned char bytes[4];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return Error{"the random source failed"};
  uint32_t bits = (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) >> 2;
  std::string code(kLength, '0');
  for (size_t i = kLength; i-- > 0; bits >>= 5) code[i] = kDigits[bits & 31];
  return code;
}

std::optional<std::string> roomcode::read(std::string_view text) {
  if (text.size() != kLength) return std::nullopt;
  std::string code;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'I' || c == 'L') c = '1';
    if (c == 'O') c = '0';
    bool known = false;
    for (const char* d = kDigits; *d; ++d) known = known || *d == c;
    if (!known) return std::nullopt;
    code += c;
  }
  return code;
}
