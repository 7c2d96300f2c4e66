/*
 * Makes a random room code, or an error if no random bytes are to be had.
 */
#include "server/room/RoomCode.h"

#include <openssl/rand.h>

#include <cstdint>

#include "platform/core/RoomDesign.h"

static_assert(sizeof(kRoomCodeDigits) == 33, "32 digits of base 32");

Result<std::string> roomcode::make() {
  unsigned char bytes[4];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return Error{"the random source failed"};
  // Dropping two of 32 bits leaves 30; the loop spends five per digit, last digit first.
  uint32_t bits = (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) >> 2;
  std::string code(kRoomCodeLength, '0');
  for (size_t i = kRoomCodeLength; i-- > 0; bits >>= 5) code[i] = kRoomCodeDigits[bits & 31];
  return code;
}
