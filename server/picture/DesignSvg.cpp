#include "server/picture/DesignSvg.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/TiaraFrame.h"
#include "server/picture/SvgNumber.h"

namespace {

// The app hands the colour to the GPU as bytes, clamped: draw the same steps.
int channel(float v) { return int(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f)); }

// The filters that tint. A filter's region defaults to a margin around the shape's geometry,
// which cuts off strokes reaching past a thin shape; each region here is instead the whole
// rectangle the picture is drawn in and cut to (in its user space: the frame for a base layer,
// the jewel's own 160 x 160 for a jewel).
class Tints {
 public:
  enum class Part { kBase, kJewel };
  // The filter attribute for a colour ("" for white), making its filter on first use.
  std::string use(const Drawing::Rgb& c, Part part) {
    const std::tuple<int, int, int, Part> key{channel(c.r), channel(c.g), channel(c.b), part};
    const auto [r, g, b, p] = key;
    if (r == 255 && g == 255 && b == 255) return "";
    auto [it, added] = ids_.emplace(key, int(ids_.size()));
    if (added) {
      const double w = part == Part::kBase ? TiaraFrame::kWidth : TiaraFrame::kJewelSide;
      const double h = part == Part::kBase ? TiaraFrame::kHeight : TiaraFrame::kJewelSide;
      defs_ += "<filter id=\"t" + std::to_string(it->second) +
               "\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" + svgNumber(w) + "\" height=\"" +
               svgNumber(h) + "\" color-interpolation-filters=\"sRGB\"><feColorMatrix type=\"matrix\" values=\"" +
               svgNumber(r / 255.0) + " 0 0 0 0 0 " + svgNumber(g / 255.0) + " 0 0 0 0 0 " + svgNumber(b / 255.0) +
               " 0 0 0 0 0 1 0\"/></filter>";
    }
    return " filter=\"url(#t" + std::to_string(it->second) + ")\"";
  }
  const std::string& defs() const { return defs_; }

 private:
  std::map<std::tuple<int, int, int, Part>, int> ids_;
  std::string defs_;
};
}  // namespace

std::string DesignSvg::compose(const Drawing& d, const ArtLibrary& library) {
  Tints tints;
  std::map<std::string, const ArtLibrary::Art*> used;  // by id: the same bytes in every process
  std::string body;
  auto place = [&](const ArtLibrary::Art& art, const std::string& transform, const std::string& filter) {
    used.emplace(art.id, &art);
    body += "<use xlink:href=\"#" + art.id + "\"" + transform + filter + "/>";
  };
  for (int layer = 1; layer <= std::clamp(d.colorType, 1, 3); ++layer)
    if (const auto* art = library.base(d.baseId, layer))
      place(*art, "", tints.use(d.baseColors[size_t(layer - 1)], Tints::Part::kBase));
  const double half = TiaraFrame::kJewelSide / 2.0;
  for (const Drawing::Jewel& j : d.jewels) {
    const auto* art = library.jewel(j.id);
    if (!art) continue;
    // y up and counter-clockwise in the canvas; y down in SVG, so the angle changes sign.
    place(*art,
          " transform=\"translate(" + svgNumber(TiaraFrame::kWidth / 2.0 + j.x) + " " +
              svgNumber(TiaraFrame::kHeight / 2.0 - j.y) + ") rotate(" + svgNumber(-j.angle) + ") scale(" +
              svgNumber(j.scale) + ") translate(" + svgNumber(-half) + " " + svgNumber(-half) + ")\"",
          tints.use(j.tint, Tints::Part::kJewel));
  }
  std::string defs;
  for (const auto& [id, art] : used) defs += art->fragment;
  const std::string w = svgNumber(TiaraFrame::kWidth), h = svgNumber(TiaraFrame::kHeight);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w +
         "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\" overflow=\"hidden\"><defs>" + defs +
         tints.defs() + "</defs>" + body + "</svg>";
}
