/*
 * Turns a page of listed designs into the flat JSON members that callers share, and builds the
 * small head and tail that close it into one object for a single caller. encode writes the shared
 * bytes and keeps beside them the data needed to work out the tail later. The three pieces are
 * joined as plain text, so the commas at their edges must fit together.
 */
#include "server/protocol/ListReply.h"

#include <algorithm>
#include <string_view>

#include "platform/core/DesignFields.h"
#include "server/base/DetailCode.h"
#include "server/protocol/JsonWriter.h"
#include "server/protocol/Signature.h"

namespace {
// Each field of the list reply comes from the listing (the members named in encode) or is one
// the upload brought, kept in Design::values.
constexpr bool everyListedFieldHasASource() {
  // Runs at compile time over the same row order as encode. A value index equal to
  // kValueOrder.count means that the field has no place in Design::values, so encode could not
  // read it.
  for (size_t row : designfields::designOrder(designfields::Form::kList)) {
    const std::string_view m = designfields::kDesign[row].member;
    const bool fromListing = m == "chkGood" || m == "infoNo" || m == "goodCnt" || m == "dlcnt";
    if (!fromListing && !designfields::ownSlot(m) && designfields::valueIndexOf(row) == designfields::kValueOrder.count)
      return false;
  }
  for (size_t row : designfields::jewelOrder(designfields::Form::kList))
    if (!designfields::kJewel[row].upload.present()) return false;
  return true;
}
static_assert(everyListedFieldHasASource(),
              "a design field the server lists must come with the upload, or ListReply::encode must read it from "
              "the listing");
}  // namespace

std::shared_ptr<ListingCache::Entry> ListReply::encode(const Store::Page& page, int64_t readAtMicros,
                                                       const Store::Likers* likers,
                                                       std::optional<Store::SortKey> before) {
  using designfields::Form;
  std::string out;
  out.reserve(64 + page.designs.size() * 4096);
  std::vector<int64_t> infoNos, owners;
  JsonWriter w(out);
  // A new writer puts no comma before its first member; head has already ended with one.
  w.integer(page.total, "ttlCnt");
  w.integer(static_cast<int64_t>(page.designs.size()), "getCnt");
  for (size_t i = 0; i < page.designs.size(); ++i) {
    const Store::Listed& l = page.designs[i];
    infoNos.push_back(l.infoNo);
    owners.push_back(l.owner);
    for (size_t row : designfields::designOrder(Form::kList)) {
      // Fields not named below are read from Design::values without a range check; the
      // static_assert above ensures that such a field has an index there.
      const designfields::Field& f = designfields::kDesign[row];
      const std::string_view member = f.member;
      int64_t v = 0;
      if (member == "chkGood") continue;  // per caller, in the tail
      if (member == "infoNo") v = l.infoNo;
      else if (member == "baseID") v = l.design.baseId;
      else if (member == "basecolorType") v = l.design.baseColorType;
      else if (member == "goodCnt") v = l.likes;
      else if (member == "dlcnt") v = l.downloads;
      else if (member == "jitemCnt") v = static_cast<int64_t>(l.design.jewels.size());
      else v = l.design.values[designfields::valueIndexOf(row)];
      w.integer(v, f.list.name, i);
    }
    for (size_t jw = 0; jw < l.design.jewels.size(); ++jw)
      for (size_t row : designfields::jewelOrder(Form::kList)) {
        const designfields::Field& f = designfields::kJewel[row];
        // Design 3, jewel 17 gives "jw3", the field name, then 17. The upload place serves as the
        // index, which is why the assertion demands that every listed jewel field is uploaded.
        w.integer(l.design.jewels[jw].values[size_t(f.upload.place)], "jw", i, f.list.name, jw);
      }
  }
  auto e = std::make_shared<ListingCache::Entry>(page.version, std::move(out));
  e->infoNos = std::move(infoNos);
  e->owners = std::move(owners);
  e->readAtMicros = readAtMicros;
  e->before = before;
  auto kept = std::make_shared<Store::Page>(page);
  kept->likers.reset();  // kept apart, as the entry's likers
  e->page = std::move(kept);
  // All or nothing: likers of another version, of another length or with one gap are dropped
  // whole, leaving e->likers unset. The check also makes the dereference below valid.
  if (likers && likers->version == page.version && likers->of.size() == page.designs.size() &&
      std::all_of(likers->of.begin(), likers->of.end(), [](const auto& ids) { return ids.has_value(); })) {
    e->likers.emplace();
    for (const auto& ids : likers->of) e->likers->push_back(*ids);
  }
  return e;
}

std::string ListReply::head(int64_t now, const std::string& uuid, const std::string& checkKey) {
  std::string out = "{";
  JsonWriter w(out);
  w.integer(0, "errorstatus");
  w.integer(code(DetailCode::kSuccess), "errorstatusSub");
  w.integer(now, "sendtime");
  w.text(Signature::of(std::to_string(now), uuid, checkKey), "chkKey");
  // The shared part follows directly and starts with a member, so the comma belongs here.
  out += ',';
  return out;
}

std::string ListReply::tail(const std::vector<bool>& liked) {
  std::string out;
  JsonWriter w(out);
  // The shared part always holds "ttlCnt" and "getCnt", so a comma is right before the first flag;
  // an empty page gets just the closing brace.
  if (!liked.empty()) out += ',';
  const char* name = designfields::kDesign[designfields::rowOf(designfields::kDesign, "chkGood")].list.name;
  for (size_t i = 0; i < liked.size(); ++i) w.integer(liked[i] ? 1 : 0, name, i);
  out += '}';
  return out;
}
