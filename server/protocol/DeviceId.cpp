/*
 * Draws new device ids and checks the form of ids sent by devices.
 */
#include "server/protocol/DeviceId.h"

#include <openssl/rand.h>

#include "platform/core/Hex.h"

Result<std::string> DeviceId::generate() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return Error{"the secure random generator failed"};
  return hexLower(bytes, sizeof bytes);
}

// Tests the form only; upper-case digits are refused, matching what hexLower writes.
bool DeviceId::wellFormed(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}
