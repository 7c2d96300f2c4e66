/*
 * Computes the protocol's check key and compares two such keys.
 */
#include "server/protocol/Signature.h"

#include <openssl/crypto.h>

#include "platform/core/Md5.h"

std::string Signature::of(std::string_view timeText, std::string_view deviceId, std::string_view checkKey) {
  return md5Hex({timeText, deviceId, checkKey});
}

bool Signature::matches(std::string_view given, std::string_view expected) {
  // Sizes are compared first because CRYPTO_memcmp reads the same length from both.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}
