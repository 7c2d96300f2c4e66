#pragma once
// A small art folder of its own for drawing tests: a catalogue with one base of each colour
// type and a few jewels whose pictures make places and colours easy to read back, and PNG
// decoding (cairo) to read pixels.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/PartsCatalogue.h"
#include "server/picture/ArtLibrary.h"

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // cairo's premultiplied ARGB32
  // Straight (not premultiplied) r, g, b, a of one pixel.
  std::array<int, 4> at(int x, int y) const {
    const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
    const int a = int(p >> 24);
    auto un = [a](uint32_t c) { return a == 0 ? 0 : int((c * 255 + uint32_t(a) / 2) / uint32_t(a)); };
    return {un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), a};
  }
  static Pixels decode(const std::string& png) {
    struct Reader {
      const std::string* data;
      size_t at = 0;
    } reader{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          if (r->at + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
          std::copy_n(r->data->data() + r->at, length, out);
          r->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    Pixels p;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(s);
      p.width = cairo_image_surface_get_width(s);
      p.height = cairo_image_surface_get_height(s);
      const int stride = cairo_image_surface_get_stride(s);
      const auto* data = cairo_image_surface_get_data(s);
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          p.argb.push_back(*reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4));
    }
    cairo_surface_destroy(s);
    return p;
  }
};

class TestArt {
 public:
  // Base 1 (colour type 1), 2 (type 2), 3 (type 3): layer k paints the k-th horizontal band of
  // the frame white. Jewel 7: white in its top-left 40 x 40 corner only, the rest clear.
  // Jewel 8: a white square at half opacity over the whole picture. Jewel 9: two gradients
  // that share an id with jewel 7's file ("g"), one red, one blue. Jewel 10: a thin upright bar
  // (4 wide) whose white stroke (12 wide) reaches well past its geometry. Jewel 11: white in
  // its left half and, outside its viewBox, further left.
  TestArt() {
    dir_ = std::filesystem::temp_directory_path() /
           ("lumi-art-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_ / "tiara/base");
    std::filesystem::create_directories(dir_ / "tiara/jewel");
    for (int base = 1; base <= 3; ++base) {
      catalogue.bases.push_back({base, base, 1.0f, "base"});
      for (int layer = 1; layer <= base; ++layer)
        write("tiara/base/" + std::to_string(base) + "_" + std::to_string(layer) + ".svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1500\" height=\"1100\" viewBox=\"0 0 1500 1100\">"
              "<rect x=\"0\" y=\"" +
                  std::to_string(300 * (layer - 1)) + "\" width=\"1500\" height=\"300\" fill=\"#ffffff\"/></svg>");
    }
    catalogue.jewels = {{7, 1, 1.0f, "corner"},
                        {8, 1, 1.0f, "half"},
                        {9, 1, 1.0f, "gradients"},
                        {10, 1, 1.0f, "bar"},
                        {11, 1, 1.0f, "overflowing"}};
    write("tiara/jewel/11.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
          "<rect x=\"-80\" y=\"0\" width=\"160\" height=\"160\" fill=\"#ffffff\"/></svg>");
    write("tiara/jewel/10.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
          "<rect x=\"78\" y=\"20\" width=\"4\" height=\"120\" fill=\"#ffffff\" stroke=\"#ffffff\" "
          "stroke-width=\"12\"/></svg>");
    write("tiara/jewel/7.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
          "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"1\" "
          "stop-color=\"#ffffff\"/></linearGradient></defs><rect x=\"0\" y=\"0\" width=\"40\" height=\"40\" "
          "fill=\"url(#g)\"/></svg>");
    write("tiara/jewel/8.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
          "<rect x=\"0\" y=\"0\" width=\"160\" height=\"160\" fill=\"#ffffff\" fill-opacity=\"0.5\"/></svg>");
    write(
        "tiara/jewel/9.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"160\" viewBox=\"0 0 160 160\">"
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" "
        "stop-color=\"#ff0000\"/></linearGradient><linearGradient id=\"h\"><stop offset=\"0\" stop-color=\"#0000ff\"/>"
        "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient></defs>"
        "<rect x=\"0\" y=\"0\" width=\"80\" height=\"160\" fill=\"url(#g)\"/>"
        "<rect x=\"80\" y=\"0\" width=\"80\" height=\"160\" fill=\"url(#h)\"/></svg>");
  }
  ~TestArt() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string folder() const { return dir_.string(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

  PartsCatalogue catalogue;

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
};
