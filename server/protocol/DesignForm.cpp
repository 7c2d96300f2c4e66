/*
 * Builds a Design from an upload form, driven by the field tables in designfields, which supply
 * each field's name, range and place. The design's own fields are read first because they give the
 * jewel count. Reading stops at the first bad field or unknown part and returns its code and
 * reason.
 */
#include "server/protocol/DesignForm.h"

#include <limits>
#include <string_view>

using designfields::Form;

Outcome<Design> DesignForm::read(const FormBody& form, const PartsCatalogue& catalogue) {
  Design d;
  int64_t base = 0, colorType = 0, count = 0;
  for (size_t row : designfields::designOrder(Form::kUpload)) {
    const designfields::Field& f = designfields::kDesign[row];
    auto v = form.integer(f.upload.name, f.lo, f.hi);
    if (!v) return {v.code(), v.reason()};
    // These three go to locals because they have members of their own in Design or set the jewel
    // count; the rest land in values.
    const std::string_view member = f.member;
    if (member == "baseID") base = v.value();
    else if (member == "basecolorType") colorType = v.value();
    else if (member == "jitemCnt") count = v.value();
    else d.values[designfields::valueIndexOf(row)] = static_cast<int32_t>(v.value());
  }
  d.jewels.resize(static_cast<size_t>(count));
  for (size_t j = 0; j < d.jewels.size(); ++j) {
    for (size_t row : designfields::jewelOrder(Form::kUpload)) {
      const designfields::Field& f = designfields::kJewel[row];
      // The jewel's index ends the name: a field called X of jewel 2 is read from jwX2.
      auto v = form.integer(std::string("jw") + f.upload.name + std::to_string(j), f.lo, f.hi);
      if (!v) return {v.code(), v.reason()};
      d.jewels[j].values[size_t(f.upload.place)] = static_cast<int32_t>(v.value());
    }
    if (!catalogue.hasJewel(d.jewels[j].itemId()))
      return {DetailCode::kUnknownPart, "jewel " + std::to_string(j) + " names an unknown part"};
  }
  if (!catalogue.hasBase(static_cast<int>(base))) return {DetailCode::kUnknownPart, "unknown base id"};
  d.baseId = static_cast<int32_t>(base);
  d.baseColorType = static_cast<int32_t>(colorType);
  return d;
}

Outcome<int64_t> DesignForm::remixSource(const FormBody& form) {
  // A missing field gives 0, which cannot be confused with a sent id since those start at 1.
  if (!form.text(designfields::kRemixSourceField)) return int64_t{0};
  return form.integer(designfields::kRemixSourceField, 1, std::numeric_limits<int64_t>::max());
}
