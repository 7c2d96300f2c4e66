#pragma once
// The app's side of the design field table (platform/core/DesignFields.h): each row bound to its
// member of the save record, so the save file, the upload form and the list reader walk the
// rows instead of naming members one by one.
#include <cstdint>

#include "platform/core/DesignFields.h"
#include "storage/saveItemInfo.h"

namespace recordfields {

// A member pointer to one row's member, 32 or 64 bits wide.
template <class R>
struct Member {
  int32_t R::*narrow = nullptr;
  int64_t R::*wide = nullptr;
};
template <class R>
constexpr Member<R> member(int32_t R::*p) {
  return {p, nullptr};
}
template <class R>
constexpr Member<R> member(int64_t R::*p) {
  return {nullptr, p};
}

#define LUMI_BIND_DESIGN(name, ...) recordfields::member(&saveItemInfo::name),
#define LUMI_BIND_JEWEL(name, ...) recordfields::member(&saveJewelInfo::name),
inline constexpr Member<saveItemInfo> kDesign[] = {LUMI_DESIGN_FIELDS(LUMI_BIND_DESIGN)};
inline constexpr Member<saveJewelInfo> kJewel[] = {LUMI_JEWEL_FIELDS(LUMI_BIND_JEWEL)};
#undef LUMI_BIND_DESIGN
#undef LUMI_BIND_JEWEL
static_assert(std::size(kDesign) == designfields::kDesignRows && std::size(kJewel) == designfields::kJewelRows);

template <class R>
int64_t get(const R& r, const Member<R>& m) {
  return m.wide ? r.*m.wide : int64_t(r.*m.narrow);
}
// A 32-bit member takes the low 32 bits.
template <class R>
void set(R& r, const Member<R>& m, int64_t v) {
  if (m.wide) r.*m.wide = v;
  else r.*m.narrow = int32_t(uint32_t(uint64_t(v)));
}

}  // namespace recordfields
