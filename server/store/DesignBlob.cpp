/*
 * Packs a design's values and jewels into one byte string and reads them back. No jewel count is
 * written: decode works it out from the length, so both directions must agree on the two block
 * sizes.
 */
#include "server/store/DesignBlob.h"

namespace {
void put(std::string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xff);
}
int32_t get(std::string_view in, size_t at) {
  uint32_t u = 0;
  // Going through unsigned char matters where char is signed: a byte of 0xff would otherwise widen
  // to all ones and overwrite the higher bytes.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}
constexpr size_t kBaseBytes = designfields::kValueOrder.count * 4;
constexpr size_t kJewelBytes = DesignJewel::kValueCount * 4;
}  // namespace

std::string DesignBlob::encode(const Design& d) {
  std::string out;
  out.reserve(kBaseBytes + d.jewels.size() * kJewelBytes);
  for (int32_t v : d.values) put(out, v);
  for (const auto& j : d.jewels)
    for (int32_t v : j.values) put(out, v);
  return out;
}

Status DesignBlob::decode(std::string_view blob, Design& d) {
  // The minimum is tested first because the unsigned subtraction would wrap on a shorter blob.
  // With 36 base bytes and 48 per jewel, 132 bytes mean two jewels.
  if (blob.size() < kBaseBytes || (blob.size() - kBaseBytes) % kJewelBytes != 0 ||
      (blob.size() - kBaseBytes) / kJewelBytes > Design::kMaxJewels)
    return Error{"a stored design has a body of impossible length " + std::to_string(blob.size())};
  for (size_t i = 0; i < d.values.size(); ++i) d.values[i] = get(blob, 4 * i);
  size_t n = (blob.size() - kBaseBytes) / kJewelBytes;
  d.jewels.assign(n, {});
  for (size_t j = 0; j < n; ++j)
    for (size_t k = 0; k < DesignJewel::kValueCount; ++k)
      d.jewels[j].values[k] = get(blob, kBaseBytes + j * kJewelBytes + 4 * k);
  return Status::success();
}
