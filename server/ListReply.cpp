/*
 * Builds a listing reply in three pieces that join into one JSON object. The head opens the object
 * with the status and signature, the encoded page is the middle without braces, and the tail adds
 * the viewer's like flags and closes it. Only head and tail depend on the request, so one encoded
 * page can serve many viewers.
 */
#include "server/ListReply.h"

#include <algorithm>

#include "server/DesignForm.h"
#include "server/DetailCode.h"
#include "server/JsonWriter.h"
#include "server/Signature.h"

Result<std::shared_ptr<const ListingCache::Entry>> ListReply::encode(const Store::Page& page,
                                                                    const Store::Likers* likers) {
  auto e = std::make_shared<ListingCache::Entry>();
  e->version = page.version;
  // Likers are kept only if read at the page's own version, with one list per design and none
  // missing. Otherwise the entry has no likers and likedBy answers nullopt instead of wrong flags.
  if (likers && likers->version == page.version && likers->of.size() == page.designs.size() &&
      std::all_of(likers->of.begin(), likers->of.end(), [](const auto& ids) { return ids.has_value(); })) {
    e->likers.emplace();
    for (const auto& ids : likers->of) e->likers->push_back(*ids);
  }
  std::string& out = e->json;
  out.reserve(64 + page.designs.size() * 4096);
  JsonWriter w(out);
  w.integer(page.total, "ttlCnt");
  w.integer(static_cast<int64_t>(page.designs.size()), "getCnt");
  for (size_t i = 0; i < page.designs.size(); ++i) {
    // The index i ties a design's fields together, and tail must number its chkGood flags in the
    // same order.
    const Store::Listed& l = page.designs[i];
    e->infoNos.push_back(l.infoNo);
    w.integer(l.infoNo, "infoNo", i);
    w.integer(l.design.baseId, "baseID", i);
    w.integer(l.design.baseColorType, "basecolorType", i);
    for (size_t k = 0; k < DesignForm::kBaseColorNames.size(); ++k)
      w.integer(l.design.baseColors[k], DesignForm::kBaseColorNames[k], i);
    w.integer(l.likes, "goodCnt", i);
    w.integer(l.downloads, "dlcnt", i);
    w.integer(static_cast<int64_t>(l.design.jewels.size()), "jitemCnt", i);
    for (size_t jw = 0; jw < l.design.jewels.size(); ++jw)
      for (size_t k = 0; k < DesignForm::kJewelNames.size(); ++k)
        w.integer(l.design.jewels[jw].values[k], "jw", i, DesignForm::kJewelNames[k], jw);
  }
  auto gz = Gzip::segment(out);
  if (!gz) return Error{gz.error()};
  e->gzip = std::move(gz.value());
  return std::shared_ptr<const ListingCache::Entry>(std::move(e));
}

std::string ListReply::head(int64_t now, const std::string& uuid, const std::string& checkKey) {
  std::string out = "{";
  JsonWriter w(out);
  w.integer(0, "errorstatus");
  w.integer(code(DetailCode::kSuccess), "errorstatusSub");
  w.integer(now, "sendtime");
  // Signs the same number sent as sendtime; a second clock reading could make the two disagree.
  w.text(Signature::of(std::to_string(now), uuid, checkKey), "chkKey");
  out += ',';
  return out;
}

std::string ListReply::tail(const std::vector<bool>& liked) {
  std::string out;
  JsonWriter w(out);
  // The middle ends without a comma, so one is added only when flags follow; an empty list gives
  // just "}".
  if (!liked.empty()) out += ',';
  for (size_t i = 0; i < liked.size(); ++i) w.integer(liked[i] ? 1 : 0, "chkGood", i);
  out += '}';
  return out;
}
