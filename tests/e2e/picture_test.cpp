// Guards the server's drawing of a design against differing from the app's: a base layer, its
// colour, a jewel's place, size, turn, tint or order drawn otherwise by the server than by the
// real app showing the same design downloaded from the same server. For each design of the
// table (every base colour type, negative and large angles, extreme scales, tinted jewels, art
// with partly transparent pixels) the app's capture with no background (the transparent ground
// of the capture camera) and the server's app-size PNG are compared over the design's frame;
// the mean difference per channel is printed per case and must stay small.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AppRunner.h"
#include "ServerProcess.h"
#include "server/store/Store.h"

namespace {

struct Surface {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s{nullptr, SDL_FreeSurface};
  explicit operator bool() const { return bool(s); }
  // Premultiplied r, g, b, a in 0..255 as doubles.
  std::array<double, 4> premultiplied(int x, int y, bool alreadyPremultiplied) const {
    const auto* p = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch) + size_t(x) * 4;
    const double a = p[3], k = alreadyPremultiplied ? 1.0 : a / 255.0;
    return {p[0] * k, p[1] * k, p[2] * k, a};
  }
};

Surface rgba(SDL_Surface* loaded) {
  Surface out;
  if (!loaded) return out;
  out.s.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
  SDL_FreeSurface(loaded);
  return out;
}

// The two rasterisers (nanosvg in the app, drawn from a power-of-two texture; librsvg on the
// server) differ only along edges: under 1.3 of 255 over the frame and about 1 to 2 over the
// drawn blocks. One jewel turned the wrong way costs 4 to 50 over the drawn blocks, a tint
// multiplied in linear light 10 to 50.
constexpr double kFrameLimit = 2, kDrawnLimit = 3.5;
constexpr int kBlock = 4;

int32_t fixed(double v) { return int32_t(std::lround(v * 100000)); }

struct Jewel {
  int id;
  double x, y, scale, angle;
  double r = 1, g = 1, b = 1;
};

struct Case {
  const char* name;
  int baseId, colorType;
  std::array<double, 9> baseColors;
  std::vector<Jewel> jewels;
};

Design designOf(const Case& c) {
  Design d;
  d.baseId = c.baseId;
  d.baseColorType = c.colorType;
  for (size_t i = 0; i < 9; ++i) d.values[i] = fixed(c.baseColors[i]);
  for (const Jewel& j : c.jewels) {
    DesignJewel w;
    w.values = {j.id, 1, fixed(j.scale), fixed(j.angle), fixed(j.x), fixed(j.y), fixed(j.r), fixed(j.g), fixed(j.b), 0,
                0,    0};
    d.jewels.push_back(w);
  }
  return d;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"one colour type, plain jewels",
       10000,
       1,
       {0.85, 0.69, 0.3, 1, 1, 1, 1, 1, 1},
       {{100000, 0, 120, 1, 0}, {100001, -320, 40, 1.2, 0}, {100007, 330, -60, 0.9, 0}}},
      {"two colour types, negative angles",
       10001,
       2,
       {0.93, 0.94, 0.97, 0.79, 0.31, 0.54, 1, 1, 1},
       {{100002, -200, 80, 1, -45, 0.9, 0.3, 0.4},
        {100003, 200, 80, 1, -170, 0.3, 0.5, 0.9},
        {100004, 0, -120, 1.1, -359}}},
      {"three colour types, large angles",
       10002,
       3,
       {0.85, 0.69, 0.3, 0.93, 0.94, 0.97, 0.79, 0.31, 0.54},
       {{100005, -250, 0, 1, 725}, {100006, 0, 150, 1, 1110, 0.6, 0.9, 0.6}, {100017, 250, 0, 1, -725}}},
      {"extreme scales",
       10005,
       3,
       {0.4, 0.4, 0.8, 0.9, 0.8, 0.2, 1, 1, 1},
       {{100009, -300, 200, 0.15, 10}, {100010, 100, -50, 6, 20, 0.95, 0.85, 1}, {100012, 420, 260, 0.15, 0}}},
      {"tinted, partly transparent art",
       10004,
       2,
       {0.2, 0.6, 0.3, 0.9, 0.9, 0.5, 1, 1, 1},
       {{100023, -260, 60, 1.4, 15, 0.2, 0.6, 1.0},
        {100024, 0, 60, 1.4, -30, 1.0, 0.3, 0.4},
        {100030, 260, 60, 1.4, 200, 0.5, 0.5, 0.5},
        {100043, 0, -180, 1.2, 0, 0.9, 0.7, 0.1},
        {100070, -150, -150, 1, 90, 0.1, 0.8, 0.8}}},
  };
  return all;
}

}  // namespace

TEST(Picture, TheServersDrawingMatchesTheAppsCaptureOfTheSameDesign) {
  AppRunner setup("picture-server");
  const auto dbPath = setup.workDir() / "server.db";
  std::vector<int64_t> ids;
  {
    // The designs go into the server's database as an upload stores them.
    auto store = Store::open("sqlite:" + dbPath.string(), 1);
    ASSERT_TRUE(store) << store.error();
    const int64_t account = (*store)->registerDevice("00000000000000000000000000000042", 1)->accountId;
    for (size_t k = 0; k < cases().size(); ++k)
      ids.push_back((*store)->insertDesign(account, designOf(cases()[k]), 100 + int64_t(k), 0, 0).value());
  }
  ServerProcess server(setup.workDir());
  ASSERT_TRUE(server.accepting()) << "lumitrove-server did not start";
  httplib::Client http("127.0.0.1", server.port());

  const size_t n = cases().size();
  for (size_t k = 0; k < n; ++k) {
    const Case& c = cases()[k];
    SCOPED_TRACE(c.name);
    AppRunner app("picture-" + std::to_string(k));
    // No background, then the design from the gallery (newest first), its preview put away,
    // and the capture the share button takes on a transparent ground.
    auto run = app.run(
        "wait 0.3\ntap onStart\nwait 0.3\ncall obj_backColorPanel.openPanel\nwait 0.2\n"
        "tap pattern_110001\ncall obj_backColorPanel.hidePanel\nwait 0.2\ncall go_Main.onNetwork\nwait 1.5\n"
        "tap m_pref_networkPanel" +
            std::to_string(n - 1 - k) +
            "/onSelectSW\ntap m_obj_networkPanel/selectItem2\n"
            "wait 1.5\ncall go_Main.onswBack\nwait 0.5\nprint model\nprint bounds m_obj_tiaraPanel\n"
            "call go_Main.onShare\nwait 0.5\n",
        "--size 1080x1920 --server " + server.url());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 2u) << run.out;
    ASSERT_EQ(run.lines[0]["baseID"], c.baseId) << "the app shows the design: " << run.out;
    ASSERT_EQ(run.lines[0]["jewels"].size(), c.jewels.size()) << run.out;
    const Json& frame = run.lines[1];
    Surface shot = rgba(IMG_Load((app.dataDir() / "image.png").string().c_str()));
    ASSERT_TRUE(shot) << "no capture: " << IMG_GetError();

    auto res = http.Get("/d/" + std::to_string(ids[k]) + ".png?size=app");
    ASSERT_TRUE(res && res->status == 200) << "the server's picture";
    Surface drawn = rgba(IMG_Load_RW(SDL_RWFromConstMem(res->body.data(), int(res->body.size())), 1));
    ASSERT_TRUE(drawn) << IMG_GetError();

    // The frame in the capture (its edges may fall inside pixels), and the whole pixels in it.
    // The app's software renderer samples each pixel at its top-left corner, not its centre, so
    // capture pixel (X, Y) shows the area around (X, Y): half a pixel up and left of its own.
    const double fw = frame["w"], fh = frame["h"];
    const double fx = frame["x"].get<double>() - fw / 2 - 0.5, fy = frame["y"].get<double>() - fh / 2 - 0.5;
    const int x0 = int(std::ceil(fx)), y0 = int(std::ceil(fy));
    const int w = int(std::floor(fx + fw)) - x0, h = int(std::floor(fy + fh)) - y0;
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x0 + w <= shot.s->w && y0 + h <= shot.s->h && w > 100) << frame.dump();
    const double sx = drawn.s->w / fw, sy = drawn.s->h / fh;
    // The server's picture over the area of one capture pixel: each of its pixels weighted by
    // how much of that area it covers.
    auto area = [&](int x, int y) {
      const double u0 = (x0 + x - fx) * sx, u1 = u0 + sx, v0 = (y0 + y - fy) * sy, v1 = v0 + sy;
      std::array<double, 4> acc{};
      double total = 0;
      for (int v = int(v0); v < int(std::ceil(v1)) && v < drawn.s->h; ++v) {
        const double wv = std::min<double>(v + 1, v1) - std::max<double>(v, v0);
        for (int u = int(u0); u < int(std::ceil(u1)) && u < drawn.s->w; ++u) {
          const double wu = std::min<double>(u + 1, u1) - std::max<double>(u, u0), weight = wu * wv;
          const auto p = drawn.premultiplied(u, v, false);
          for (int ch = 0; ch < 4; ++ch) acc[size_t(ch)] += p[size_t(ch)] * weight;
          total += weight;
        }
      }
      for (double& a : acc) a /= total;
      return acc;
    };
    // Over the whole frame, pixel by pixel; and over the blocks of kBlock x kBlock pixels where
    // either picture shows something, so a wrong jewel is not diluted by the clear ground
    // around the design, and edges drawn a little softer by one rasteriser do not count much.
    std::array<double, 4> sum{}, drawnSum{};
    const int bw = w / kBlock, bh = h / kBlock;
    std::vector<std::array<double, 8>> blocks(size_t(bw) * size_t(bh));  // app r g b a, server r g b a
    // Both frames and their difference (times four), side by side, for a person to look at.
    Surface sideBySide{{SDL_CreateRGBSurfaceWithFormat(0, 3 * w, h, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface}};
    auto put = [&](int x, int y, const std::array<double, 4>& premultiplied) {
      auto* p = static_cast<uint8_t*>(sideBySide.s->pixels) + size_t(y) * size_t(sideBySide.s->pitch) + size_t(x) * 4;
      const double a = premultiplied[3];
      for (int ch = 0; ch < 3; ++ch)
        p[ch] = uint8_t(std::clamp(a > 0 ? premultiplied[size_t(ch)] * 255 / a : 0.0, 0.0, 255.0));
      p[3] = uint8_t(a);
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The app blends onto a clear ground with straight alpha, so its capture holds colour
        // already multiplied by coverage; the server's PNG is straight: premultiply it.
        const auto app = shot.premultiplied(x0 + x, y0 + y, true);
        std::array<double, 4> mean = area(x, y);
        std::array<double, 4> diff{};
        const bool inBlock = x / kBlock < bw && y / kBlock < bh;
        auto& block = blocks[inBlock ? size_t(y / kBlock) * size_t(bw) + size_t(x / kBlock) : 0];
        for (int ch = 0; ch < 4; ++ch) {
          diff[size_t(ch)] = std::fabs(app[size_t(ch)] - mean[size_t(ch)]);
          sum[size_t(ch)] += diff[size_t(ch)];
          if (inBlock) {
            block[size_t(ch)] += app[size_t(ch)];
            block[size_t(ch) + 4] += mean[size_t(ch)];
          }
        }
        put(x, y, app);
        put(w + x, y, mean);
        put(2 * w + x, y, {diff[0] * 4, diff[1] * 4, diff[2] * 4, 255});
      }
    IMG_SavePNG(sideBySide.s.get(), (app.workDir() / "app-server-difference.png").string().c_str());
    int drawnBlocks = 0;
    for (const auto& b : blocks) {
      if (b[3] == 0 && b[7] == 0) continue;
      ++drawnBlocks;
      for (int ch = 0; ch < 4; ++ch)
        drawnSum[size_t(ch)] += std::fabs(b[size_t(ch)] - b[size_t(ch) + 4]) / (kBlock * kBlock);
    }
    const double pixels = double(w) * h, drawnPixels = drawnBlocks;
    std::printf(
        "[ picture  ] %-34s mean difference of 255, frame %dx%d: r %.2f g %.2f b %.2f a %.2f; "
        "drawn blocks (%.0f%%): r %.2f g %.2f b %.2f a %.2f\n",
        c.name, w, h, sum[0] / pixels, sum[1] / pixels, sum[2] / pixels, sum[3] / pixels,
        100.0 * drawnBlocks / blocks.size(), drawnSum[0] / drawnPixels, drawnSum[1] / drawnPixels,
        drawnSum[2] / drawnPixels, drawnSum[3] / drawnPixels);
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_LT(sum[size_t(ch)] / pixels, kFrameLimit) << c.name << " channel " << ch;
      EXPECT_LT(drawnSum[size_t(ch)] / drawnPixels, kDrawnLimit) << c.name << " channel " << ch;
    }
  }
}
