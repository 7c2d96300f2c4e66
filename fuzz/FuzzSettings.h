#pragma once
// The fixed keys the fuzz targets run under; the seed corpora are signed and hashed with them
// (fuzz/make-seeds.py), so seeds that verify reach the code behind the checks.
#include "platform/core/Settings.h"

namespace fuzzsupport {

inline constexpr const char* kCheckKey = "FuzzCheckKey12345678";
inline constexpr const char* kSaveHash = "FuzzSaveHash1";

inline void useFixedSettings() {
  Settings s;
  s.checkKey = kCheckKey;
  s.saveHash = kSaveHash;
  s.serverUrl = "http://127.0.0.1:9/tiara/";
  Settings::active() = s;
}

}  // namespace fuzzsupport
