/*
 * Turns the catalogue's SVG files into fragments that can share one document. load() walks the
 * bases, then the jewels, and passes each file through fragment(), which cuts out the body of the
 * outer svg element, has prefixIds() rename its ids and wraps it in a new element. The results go
 * into two maps that base() and jewel() search. The first file that cannot be read or used ends
 * the load with an error naming its path.
 */
#include "server/picture/ArtLibrary.h"

#include <filesystem>
#include <regex>
#include <string_view>

#include "platform/core/Md5.h"
#include "platform/core/ReadFile.h"
#include "platform/core/TiaraFrame.h"
#include "server/picture/SvgNumber.h"

namespace {

// Prefixes every id the picture defines and every reference to one, so that two pictures that
// both call a gradient "l1" keep their own.
std::string prefixIds(const std::string& body, const std::string& prefix) {
  // Each mark ends exactly where an id begins, so the prefix goes in right behind it: with prefix
  // "b7_1-", url(#l1) becomes url(#b7_1-l1). The last mark also matches inside xlink:href.
  static constexpr std::string_view kMarks[] = {" id=\"", "url(#", "href=\"#"};
  std::string out;
  out.reserve(body.size() + body.size() / 16);
  size_t at = 0;
  for (;;) {
    size_t next = std::string::npos, length = 0;
    for (std::string_view m : kMarks) {
      const size_t p = body.find(m, at);
      // A mark that is not found gives npos, the largest size_t, so it never wins; the earliest
      // mark does.
      if (p < next) next = p, length = m.size();
    }
    if (next == std::string::npos) break;
    out.append(body, at, next + length - at);
    out += prefix;
    at = next + length;
  }
  out.append(body, at);
  return out;
}
}  // namespace

Result<ArtLibrary::Art> ArtLibrary::fragment(const std::string& svgText, const std::string& id, float w, float h) {
  static const std::regex svgTag("<svg\\b[^>]*>");
  static const std::regex viewBox(R"re(viewBox="\s*(-?[0-9.]+)[\s,]+(-?[0-9.]+)[\s,]+([0-9.]+)[\s,]+([0-9.]+)\s*")re");
  std::smatch tag;
  if (!std::regex_search(svgText, tag, svgTag)) return Error{"it has no <svg> element"};
  const size_t bodyFrom = size_t(tag.position()) + size_t(tag.length());
  // The last closing tag is taken, so svg elements nested in the art stay whole inside the body.
  const size_t bodyTo = svgText.rfind("</svg>");
  if (bodyTo == std::string::npos || bodyTo < bodyFrom) return Error{"its <svg> element is not closed"};
  std::smatch vb;
  const std::string tagText = tag.str();
  if (!std::regex_search(tagText, vb, viewBox)) return Error{"its <svg> element has no viewBox"};
  const double x = std::stod(vb[1]), y = std::stod(vb[2]), vw = std::stod(vb[3]), vh = std::stod(vb[4]);
  // The pattern admits no minus sign for width and height, so this catches zero; a negative size
  // has already failed as a missing viewBox.
  if (vw <= 0 || vh <= 0) return Error{"its viewBox is empty"};
  Art art;
  art.id = id;
  // A nested <svg> stretches the viewBox over the rectangle, as the app stretches the picture
  // it rasterised, and cuts off whatever lies outside it, as that rasterising does.
  art.fragment = "<svg id=\"" + id + "\" x=\"0\" y=\"0\" width=\"" + svgNumber(w) + "\" height=\"" + svgNumber(h) +
                 "\" viewBox=\"" + svgNumber(x) + " " + svgNumber(y) + " " + svgNumber(vw) + " " + svgNumber(vh) +
                 "\" preserveAspectRatio=\"none\" overflow=\"hidden\">" +
                 prefixIds(svgText.substr(bodyFrom, bodyTo - bodyFrom), id + "-") + "</svg>";
  return art;
}

std::string ArtLibrary::folderOf(const std::string& cataloguePath) {
  // A bare file name has an empty parent; "." keeps the paths load() builds with "/" relative
  // instead of starting at the root.
  const std::filesystem::path dir = std::filesystem::path(cataloguePath).parent_path();
  return dir.empty() ? std::string(".") : dir.string();
}

Result<ArtLibrary> ArtLibrary::load(const std::string& folder, const PartsCatalogue& catalogue) {
  ArtLibrary lib;
  std::string all;
  auto read = [&](const std::string& file, const std::string& id, float w, float h) -> Result<Art> {
    const std::string path = folder + "/" + file;
    auto text = readWholeFile(path);
    if (!text) return Error{"the art " + path + " cannot be read (install the assets folder next to the catalogue)"};
    auto art = fragment(*text, id, w, h);
    if (!art) return Error{"the art " + path + " cannot be used: " + art.error()};
    // The file name goes in with the text, so two files swapping their contents also change the
    // digest.
    all += file + '\n' + *text;
    return art;
  };
  for (const CatalogueItem& b : catalogue.bases) {
    // A base of colour type 2 needs layers 1 and 2; a type above 3 still stops at 3.
    for (int layer = 1; layer <= b.colorType && layer <= 3; ++layer) {
      const std::string name = std::to_string(b.id) + "_" + std::to_string(layer);
      auto art = read("tiara/base/" + name + ".svg", "b" + name, TiaraFrame::kWidth, TiaraFrame::kHeight);
      if (!art) return Error{art.error()};
      lib.bases_.emplace(std::pair{b.id, layer}, std::move(*art));
    }
  }
  for (const CatalogueItem& j : catalogue.jewels) {
    const std::string name = std::to_string(j.id);
    auto art = read("tiara/jewel/" + name + ".svg", "j" + name, TiaraFrame::kJewelSide, TiaraFrame::kJewelSide);
    if (!art) return Error{art.error()};
    lib.jewels_.emplace(j.id, std::move(*art));
  }
  lib.digest_ = md5Hex(all);
  return lib;
}

const ArtLibrary::Art* ArtLibrary::base(int id, int layer) const {
  // The pointer leads into the map, so it is good only while the library lives; an unknown id or
  // layer gives nullptr, which the caller must check.
  auto it = bases_.find({id, layer});
  return it == bases_.end() ? nullptr : &it->second;
}

const ArtLibrary::Art* ArtLibrary::jewel(int id) const {
  auto it = jewels_.find(id);
  return it == jewels_.end() ? nullptr : &it->second;
}
