/*
 * Hashes and verifies passwords with Argon2id, and makes, digests and compares random hex tokens.
 * The functions that call libsodium go through ready() first, so sodium_init() has run before its
 * first use on whichever thread. hash() and verify() share the stored string form; tokenHash()
 * gives the digest a token is looked up by, while sameToken() compares two tokens directly.
 */
#include "server/base/Passwords.h"

#include <sodium.h>

#include <array>
#include <cassert>
#include <mutex>

namespace passwords {
namespace {
// The interactive limits (a few tens of milliseconds, 64 MiB): a sign-in is rare, and the
// per-address and per-account limits stop guessing long before cost would.
constexpr unsigned long long kOps = crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;

void ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int started = sodium_init();
    assert(started >= 0 && "libsodium could not start: it needs a random source (/dev/urandom)");
    (void)started;
  });
}

std::string hex(const unsigned char* bytes, size_t n) {
  // One byte more than the digits: sodium_bin2hex() writes a terminating NUL, which pop_back()
  // removes.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// What a missing account is checked against, so that it costs one real verification.
const std::string& decoy() {
  static const std::string stored = [] {
    auto h = hash("no such operator");
    return h ? h.value() : std::string();
  }();
  return stored;
}
}  // namespace

Result<std::string> hash(std::string_view password) {
  ready();
  std::array<char, crypto_pwhash_argon2id_STRBYTES> out{};
  if (crypto_pwhash_argon2id_str(out.data(), password.data(), password.size(), kOps, kMem) != 0)
    return Error{"not enough memory to hash the password"};
  // Built up to the first NUL, so the array's zero padding is not kept.
  return std::string(out.data());
}

bool verify(const std::string& stored, std::string_view password) {
  ready();
  const std::string& against = stored.empty() ? decoy() : stored;
  const bool match = crypto_pwhash_argon2id_str_verify(against.c_str(), password.data(), password.size()) == 0;
  // The second test keeps a missing account refused even for the decoy's own password.
  return match && !stored.empty();
}

std::string randomToken() {
  ready();
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return hex(bytes.data(), bytes.size());
}

std::string tokenHash(std::string_view token) {
  ready();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return hex(digest.data(), digest.size());
}

bool sameToken(std::string_view a, std::string_view b) {
  ready();
  // Lengths are compared first because sodium_memcmp() reads a.size() bytes of both. Two empty
  // strings do not match, so an absent token passes nowhere.
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string weakness(std::string_view password) {
  if (password.size() < 12) return "a password needs at least 12 characters";
  if (password.size() > 1024) return "a password may have at most 1024 characters";
  return "";
}

}  // namespace passwords
