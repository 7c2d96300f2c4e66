#pragma once
// Device ids: 128 random bits from the operating system's secure generator, as 32 lower-case
// hexadecimal digits. An id of that form that the server does not know is still accepted at
// registration, so devices survive a database restored from an older backup.
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class DeviceId {
 public:
  static Result<std::string> generate();
  static bool wellFormed(std::string_view id);
};
