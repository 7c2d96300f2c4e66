#pragma once
// A new room code (see readRoomCode in platform/core/RoomDesign.h for the form): 30 bits from
// the operating system's random source, by OpenSSL's RAND_bytes.
#include <string>

#include "platform/core/Result.h"

namespace roomcode {
// An error when the random source fails.
Result<std::string> make();
}  // namespace roomcode
