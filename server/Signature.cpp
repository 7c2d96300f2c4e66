/*
 * Makes the MD5 signature of time, device id and check key, joined in that order without
 * separators, and compares signatures.
 */
#include "server/Signature.h"

#include <openssl/crypto.h>

#include "platform/core/Md5.h"

std::string Signature::of(std::string_view timeText, std::string_view deviceId, std::string_view checkKey) {
  std::string text;
  text.reserve(timeText.size() + deviceId.size() + checkKey.size());
  text.append(timeText).append(deviceId).append(checkKey);
  return md5Hex(text);
}

bool Signature::matches(std::string_view given, std::string_view expected) {
  // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not tell
  // how much of a guess matched.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}
