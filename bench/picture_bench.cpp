// Cold drawings of designs in process, ours (DesignRaster over kept part rasters) against the
// composed SVG rendered by librsvg (SvgRaster), the way the server drew before: 200 distinct
// designs like the bench's seeded ones (a random base and up to 20 random jewels), each drawn
// once at the link preview's 1200 x 630, starting with no part rasterised; and the largest
// design the upload form takes (100 jewels, every one at the largest scale and tinted, on a
// three-colour base), drawn once more at 1200 x 630 and at the app's 1500 x 1100. Each as the
// server draws (its parts rasterised for the link preview at start) and from no rasters at all.
//   picture_bench ROWS_FILE REPEATS
// Appends rows (bench/rows.py): p50 and p99 of the 200, and the largest design, each repeat a
// fresh raster cache.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/PartsCatalogue.h"
#include "platform/core/TiaraFrame.h"
#include "server/picture/ArtRasters.h"
#include "server/picture/DesignRaster.h"
#include "server/picture/DesignSvg.h"
#include "server/picture/SvgRaster.h"

namespace {
constexpr SvgRaster::Ground kGround{0xF7, 0xF3, 0xEE};
constexpr size_t kRasterBytes = size_t(160) << 20;

std::vector<Drawing> seeded(const PartsCatalogue& cat, int count) {
  std::mt19937 rng(7);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  std::vector<Drawing> out;
  for (int i = 0; i < count; ++i) {
    Drawing d;
    const CatalogueItem& base = cat.bases[pick(cat.bases.size())];
    d.baseId = base.id;
    d.colorType = base.colorType;
    for (auto& c : d.baseColors) c = {float(uniform(0, 1)), float(uniform(0, 1)), float(uniform(0, 1))};
    const size_t jewels = pick(21);
    for (size_t k = 0; k < jewels; ++k)
      d.jewels.push_back({cat.jewels[pick(cat.jewels.size())].id,
                          float(uniform(-800, 800)),
                          float(uniform(-1110, 1330)),
                          float(uniform(0.15, 6)),
                          float(5 * int(uniform(0, 72))),
                          {float(uniform(0, 1)), float(uniform(0, 1)), float(uniform(0, 1))}});
    out.push_back(std::move(d));
  }
  return out;
}

Drawing largest(const PartsCatalogue& cat) {
  Drawing d;
  const auto base = std::max_element(cat.bases.begin(), cat.bases.end(),
                                     [](const auto& a, const auto& b) { return a.colorType < b.colorType; });
  d.baseId = base->id;
  d.colorType = base->colorType;
  d.baseColors = {Drawing::Rgb{0.9f, 0.7f, 0.3f}, {0.5f, 0.6f, 0.9f}, {0.8f, 0.3f, 0.5f}};
  for (int k = 0; k < 100; ++k)
    d.jewels.push_back({cat.jewels[size_t(k) % cat.jewels.size()].id,
                        float((k % 10) * 150 - 675),
                        float((k / 10) * 110 - 495),
                        10.0f,
                        float(k * 37 % 360),
                        {0.3f + 0.007f * float(k), 0.9f - 0.005f * float(k), 0.6f}});
  return d;
}

template <class F>
double millis(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// A row judged on ours alone; librsvg's figure goes to the log beside it.
void row(std::ofstream& out, const std::string& name, const std::vector<double>& ours, const std::vector<double>& base,
         std::optional<double> goal) {
  auto list = [](const std::vector<double>& v) {
    std::string s = "[";
    for (double x : v) s += (s.size() > 1 ? "," : "") + std::to_string(x);
    return s + "]";
  };
  out << "{\"name\": \"" << name
      << "\", \"unit\": \"ms\", \"better\": \"lower\", \"goal\": " << (goal ? std::to_string(*goal) : "null")
      << ", \"ours\": " << list(ours) << ", \"baseline\": []}\n";
  std::printf("%-72s ours %8.2f ms, librsvg %8.2f ms\n", name.c_str(), quantile(ours, 0.5), quantile(base, 0.5));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture_bench ROWS_FILE REPEATS\n");
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[2]));
  auto path = PartsCatalogue::defaultPath();
  auto cat = path ? PartsCatalogue::load(*path) : Result<PartsCatalogue>(Error{path.error()});
  if (!cat) return std::fprintf(stderr, "%s\n", cat.error().c_str()), 1;
  auto art = ArtLibrary::load(ArtLibrary::folderOf(*path), *cat);
  if (!art) return std::fprintf(stderr, "%s\n", art.error().c_str()), 1;
  const std::vector<Drawing> designs = seeded(*cat, 200);
  const Drawing big = largest(*cat);

  std::vector<double> p50, p99, bigPreview, bigApp, svgP50, svgP99, svgBigPreview, svgBigApp;
  std::vector<double> readyP50, readyP99, readyBig;
  // As the server runs: its parts rasterised for the link preview at start.
  ArtRasters ready(*art, kRasterBytes);
  ready.warm({{1200, 630}}, std::atomic<bool>{false});
  for (int rep = 0; rep < repeats; ++rep) {
    {
      std::vector<double> times;
      for (const Drawing& d : designs)
        times.push_back(millis([&] { (void)DesignRaster::png(d, ready, 1200, 630, kGround); }));
      readyP50.push_back(quantile(times, 0.5));
      readyP99.push_back(quantile(times, 0.99));
      readyBig.push_back(millis([&] { (void)DesignRaster::png(big, ready, 1200, 630, kGround); }));
    }
    std::vector<double> ours, svg;
    {
      ArtRasters rasters(*art, kRasterBytes);
      for (const Drawing& d : designs)
        ours.push_back(millis([&] { (void)DesignRaster::png(d, rasters, 1200, 630, kGround); }));
    }
    for (const Drawing& d : designs)
      svg.push_back(millis([&] { (void)SvgRaster::png(DesignSvg::compose(d, *art), 1200, 630, kGround); }));
    p50.push_back(quantile(ours, 0.5));
    p99.push_back(quantile(ours, 0.99));
    svgP50.push_back(quantile(svg, 0.5));
    svgP99.push_back(quantile(svg, 0.99));
    {
      ArtRasters rasters(*art, kRasterBytes);
      bigPreview.push_back(millis([&] { (void)DesignRaster::png(big, rasters, 1200, 630, kGround); }));
    }
    {
      ArtRasters rasters(*art, kRasterBytes);
      bigApp.push_back(millis([&] {
        (void)DesignRaster::png(big, rasters, int(TiaraFrame::kWidth), int(TiaraFrame::kHeight), std::nullopt);
      }));
    }
    svgBigPreview.push_back(millis([&] { (void)SvgRaster::png(DesignSvg::compose(big, *art), 1200, 630, kGround); }));
    svgBigApp.push_back(millis([&] {
      (void)SvgRaster::png(DesignSvg::compose(big, *art), int(TiaraFrame::kWidth), int(TiaraFrame::kHeight),
                           std::nullopt);
    }));
  }
  std::ofstream out(argv[1], std::ios::app);
  // The goals are the drawing's own (a median of ours), as the server draws; librsvg is shown
  // for scale, and the drawings from no rasters at all for what the first ones after a start cost.
  row(out, "pictures: cold 1200x630 drawing, 200 designs, parts rasterised at start, p50", readyP50, svgP50, 20);
  row(out, "pictures: cold 1200x630 drawing, 200 designs, parts rasterised at start, p99", readyP99, svgP99, 60);
  row(out, "pictures: the largest design, parts rasterised at start, 1200x630", readyBig, svgBigPreview, 250);
  row(out, "pictures: cold 1200x630 drawing, 200 designs from no rasters, p50", p50, svgP50, std::nullopt);
  row(out, "pictures: cold 1200x630 drawing, 200 designs from no rasters, p99", p99, svgP99, std::nullopt);
  row(out, "pictures: the largest design from no rasters, 1200x630", bigPreview, svgBigPreview, std::nullopt);
  row(out, "pictures: the largest design from no rasters, 1500x1100", bigApp, svgBigApp, std::nullopt);
  return 0;
}
