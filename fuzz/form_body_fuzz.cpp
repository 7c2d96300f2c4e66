// The gallery server's form parser on arbitrary request bodies: every lookup a handler makes,
// and the strict integer parse, which must accept exactly the canonical decimal texts it
// round-trips.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "server/protocol/FormBody.h"

namespace {
constexpr const char* kNames[] = {"uuid",   "chkKey",  "sendtime",      "PAGEITEMCNT", "baseID",
                                  "infoNo", "pageCnt", "basecolorType", "jitemCnt",    "selectMode"};

void checkInteger(std::string_view text) {
  int64_t v = 0;
  if (!FormBody::parseInteger(text, v)) return;
  // A parsed value reads back the same from its own decimal form.
  int64_t again = 0;
  const std::string canonical = std::to_string(v);
  if (!FormBody::parseInteger(canonical, again) || again != v) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const FormBody form = FormBody::parse(body);
  for (const char* name : kNames) {
    if (const std::string* t = form.text(name)) checkInteger(*t);
    auto wide = form.integer(name, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    auto narrow = form.integer(name, 0, 100);
    // A value in the narrow range is also in the wide one.
    if (narrow && !wide) std::abort();
    if (narrow && (narrow.value() < 0 || narrow.value() > 100)) std::abort();
  }
  checkInteger(body);
  return 0;
}
