/*
 * Parses the catalogue's JSON into three lists and answers id lookups by a linear search through
 * them. shipped() loads the file on its first call and keeps the outcome, success or failure, for
 * the rest of the process. The path it reads is also looked up once and then stored, so a
 * different path has to be set before that first call.
 */
#include "platform/core/PartsCatalogue.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Json.h"
#include "platform/core/ReadFile.h"
#include "platform/core/ShippedFiles.h"

Result<std::string> PartsCatalogue::defaultPath() { return ShippedFiles::find("assets/catalogue.json"); }

Result<PartsCatalogue> PartsCatalogue::load(const std::string& path) {
  return loadJson(path, "the parts catalogue", &PartsCatalogue::parse);
}

Result<PartsCatalogue> PartsCatalogue::parse(const std::string& text) {
  auto parsed = parseJsonObject(text, "the catalogue is not a JSON object");
  if (!parsed) return Error{parsed.error()};
  const Json& j = parsed.value();
  PartsCatalogue c;
  // Fills one list. A missing list or an entry without an integer id is an error, while an absent
  // colorType, scale or name takes the default given here.
  auto read = [&](const char* key, std::vector<CatalogueItem>& out) -> Status {
    if (!j.contains(key) || !j[key].is_array()) return Error{std::string("\"") + key + "\" is missing"};
    for (const auto& e : j[key]) {
      if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer())
        return Error{std::string("an entry of \"") + key + "\" has no integer id"};
      CatalogueItem item;
      item.id = e["id"].get<int>();
      item.colorType = e.value("colorType", 1);
      item.scale = e.value("scale", 1.0f);
      item.name = e.value("name", std::string());
      out.push_back(item);
    }
    return Status::success();
  };
  // The first list that fails ends the parse, so a caller gets either all three lists or an error,
  // not a partly filled catalogue.
  for (auto [key, vec] : {std::pair{"bases", &c.bases}, {"jewels", &c.jewels}, {"patterns", &c.patterns}}) {
    auto st = read(key, *vec);
    if (!st) return Error{st.error()};
  }
  return c;
}

namespace {
std::string& shippedPathText() {
  // The lookup runs once, on first use. When it finds nothing the path stays empty and the error
  // text is dropped; load() then fails and shipped() is an empty catalogue.
  static std::string path = [] {
    auto found = PartsCatalogue::defaultPath();
    return found ? found.value() : std::string();
  }();
  return path;
}
bool g_shippedRead = false;
}  // namespace

const std::string& PartsCatalogue::shippedPath() { return shippedPathText(); }

void PartsCatalogue::setShippedPath(std::string path) {
  assert(!g_shippedRead && "setShippedPath after the catalogue was read: set it before the first scene");
  shippedPathText() = std::move(path);
}

const PartsCatalogue& PartsCatalogue::shipped() {
  static const PartsCatalogue parts = [] {
    // Set before load(), so the path counts as used even when reading it fails.
    g_shippedRead = true;
    auto c = load(shippedPath());
    return c ? c.value() : PartsCatalogue{};
  }();
  return parts;
}

namespace {
// The result points into the vector, so it is valid only while that list is not changed. If an id
// occurs twice, the first entry wins.
const CatalogueItem* find(const std::vector<CatalogueItem>& v, int id) {
  auto it = std::find_if(v.begin(), v.end(), [id](const CatalogueItem& i) { return i.id == id; });
  return it == v.end() ? nullptr : &*it;
}
}  // namespace

bool PartsCatalogue::hasBase(int id) const { return find(bases, id) != nullptr; }
bool PartsCatalogue::hasJewel(int id) const { return find(jewels, id) != nullptr; }
const CatalogueItem* PartsCatalogue::base(int id) const { return find(bases, id); }
