#pragma once
// The console's secrets: operator passwords kept only as Argon2id hashes (libsodium's string
// form, which carries its own salt and cost), and random tokens for session cookies and forms,
// of which the database keeps only a SHA-256.
#include <string>
#include <string_view>

#include "platform/core/Result.h"

namespace passwords {

// Fails only when the machine cannot spare the memory the hash needs.
Result<std::string> hash(std::string_view password);
// Takes as long for a missing account (an empty `stored`) as for a wrong password, so the time
// does not tell which names exist.
bool verify(const std::string& stored, std::string_view password);
// 256 random bits, as 64 hex digits.
std::string randomToken();
// SHA-256 of a token, as hex: what the database keeps of a session's cookie.
std::string tokenHash(std::string_view token);
// Equal strings, compared in a time that does not depend on where they differ.
bool sameToken(std::string_view a, std::string_view b);

// Why `password` is too weak to set, or "" when it is not.
std::string weakness(std::string_view password);

}  // namespace passwords
