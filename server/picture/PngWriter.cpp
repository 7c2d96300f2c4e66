#include "server/picture/PngWriter.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace {
void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void flush(png_structp) {}

bool opaque(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x)
      if ((row[x] >> 24) != 255) return false;
  }
  return true;
}
}  // namespace

Result<std::string> PngWriter::encode(cairo_surface_t* surface) {
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return Error{"not an ARGB32 surface"};
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || width < 1 || height < 1) return Error{"the picture is empty"};
  const bool rgb = opaque(data, width, height, stride);
  const int channels = rgb ? 3 : 4;

  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return Error{"no memory for the PNG encoder"};
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> row(size_t(width) * size_t(channels));
  // libpng reports errors by longjmp: nothing with a destructor may be made past this point.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return Error{"the picture cannot be encoded as PNG"};
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
    unsigned char* dst = row.data();
    for (int x = 0; x < width; ++x, dst += channels) {
      const uint32_t p = src[x];
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (a != 255 && a != 0) {  // straight colour from premultiplied, rounded
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      dst[0] = static_cast<unsigned char>(r);
      dst[1] = static_cast<unsigned char>(g);
      dst[2] = static_cast<unsigned char>(b);
      if (!rgb) dst[3] = static_cast<unsigned char>(a);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
