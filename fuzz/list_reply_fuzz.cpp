// The gallery browser's reader of a list reply on arbitrary JSON: it must never crash or
// throw, and a page it accepts must fit the panel (at most six designs, each with no more
// jewels than its record holds).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gallery/obj_networkPanel.h"
#include "platform/core/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json body =
      Json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, nullptr, false);
  if (body.is_discarded()) return 0;
  obj_networkPanel::Page page;
  std::string problem;
  if (!obj_networkPanel::readPage(body, page, problem)) {
    if (problem.empty()) std::abort();
    return 0;
  }
  if (page.getCnt < 0 || page.getCnt > obj_networkPanel::PAGEITEMCNT) std::abort();
  if (page.items.size() != size_t(page.getCnt)) std::abort();
  for (const saveItemInfo& rec : page.items)
    if (rec.jitemCnt < 0 || size_t(rec.jitemCnt) > rec.structJewelArr.size()) std::abort();
  return 0;
}
