/*
 * Makes device ids from 16 random bytes written as 32 lowercase hex digits, and checks that a
 * given id has exactly that shape.
 */
#include "server/DeviceId.h"

#include <openssl/rand.h>

Result<std::string> DeviceId::generate() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return Error{"the secure random generator failed"};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // The high half goes first: byte 0x3f becomes "3f".
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

bool DeviceId::wellFormed(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
