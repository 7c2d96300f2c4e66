#include "platform/core/Md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

std::string md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx.get(), text.data(), text.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1 && length == 16;
  if (!ok) {
    // Every save check and request signature depends on it: stop rather than sign with junk.
    std::fprintf(stderr, "OpenSSL cannot compute MD5: is its default provider available?\n");
    std::abort();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (unsigned i = 0; i < 16; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}
