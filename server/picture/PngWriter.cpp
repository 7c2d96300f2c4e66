/*
 * Turns a cairo surface into PNG or WebP bytes in memory. Both encoders get the pixels through
 * Image, undo the premultiplied alpha pixel by pixel, and hand one contiguous buffer to the
 * compression library. The PNG path also builds the file structure itself: signature, header, one
 * data chunk and the end chunk.
 */
#include "server/picture/PngWriter.h"

#include <libdeflate.h>
#include <webp/encode.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
// ANDs a row's pixels together, so the top byte stays 0xff only if each alpha in that row is 255.
// The test comes once per row, which keeps the inner loop free of branches and still stops early
// on a transparent picture.
bool opaque(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
    uint32_t all = 0xff000000u;
    for (int x = 0; x < width; ++x) all &= row[x];
    if (all != 0xff000000u) return false;
  }
  return true;
}

// PNG stores its integers with the most significant byte first, whatever the machine's own order.
void be32(std::string& out, uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(b, 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::string& out, const char* type, const void* data, size_t length) {
  be32(out, uint32_t(length));
  // Marks where the type starts, so the checksum covers its 4 bytes and the data but not the
  // length field.
  const size_t from = out.size();
  out.append(type, 4);
  out.append(static_cast<const char*>(data), length);
  be32(out, uint32_t(libdeflate_crc32(0, out.data() + from, length + 4)));
}

// Straight colour from premultiplied, rounded: r, g, b of `p` in place.
inline void straighten(uint32_t p, uint32_t& r, uint32_t& g, uint32_t& b) {
  const uint32_t a = p >> 24;
  r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha
  // 0 is left out because it would divide by zero, and 255 because nothing changes.
  if (a != 255 && a != 0) r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
}

// A surface's pixels, flushed, to read.
struct Image {
  // Borrowed from the surface, which must outlive this struct.
  const unsigned char* data;
  int width, height, stride;
  static Result<Image> of(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return Error{"not an ARGB32 surface"};
    // Cairo may hold back drawing, so the flush has to come before the pixels are read.
    cairo_surface_flush(surface);
    Image i{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
            cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
    if (!i.data || i.width < 1 || i.height < 1) return Error{"the picture is empty"};
    return i;
  }
};

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
}  // namespace

Result<std::string> PngWriter::encode(cairo_surface_t* surface) {
  auto image = Image::of(surface);
  if (!image) return Error{image.error()};
  const auto [data, width, height, stride] = *image;
  const bool rgb = opaque(data, width, height, stride);
  // The extra 1 is the filter byte that leads each row: 100 opaque pixels take 301 bytes.
  const size_t channels = rgb ? 3 : 4, rowBytes = 1 + size_t(width) * channels;

  // The filtered rows: each a filter byte (1, Sub) and each byte less the one a pixel before.
  std::vector<unsigned char> raw(rowBytes * size_t(height));
  for (int y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
    unsigned char* dst = raw.data() + rowBytes * size_t(y);
    *dst++ = 1;
    // The first pixel has no left neighbour, and Sub counts the missing one as zero.
    uint32_t pr = 0, pg = 0, pb = 0, pa = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = src[x], a = p >> 24;
      uint32_t r, g, b;
      straighten(p, r, g, b);
      // The difference wraps modulo 256, as the decoder's addition does: 10 after 250 is stored as
      // 16, and 250 + 16 wraps back to 10.
      dst[0] = static_cast<unsigned char>(r - pr);
      dst[1] = static_cast<unsigned char>(g - pg);
      dst[2] = static_cast<unsigned char>(b - pb);
      if (!rgb) dst[3] = static_cast<unsigned char>(a - pa);
      dst += channels;
      pr = r, pg = g, pb = b, pa = a;
    }
  }
  // One compressor per thread, made on first use: making one costs more than a small picture.
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(1));
  if (!compressor) return Error{"no memory for the PNG encoder"};
  // Sized for the worst case, so even data that does not compress fits.
  std::vector<unsigned char> zipped(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
  const size_t zippedBytes =
      libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), zipped.data(), zipped.size());
  if (zippedBytes == 0) return Error{"the picture cannot be encoded as PNG"};

  std::string out = "\x89PNG\r\n\x1a\n";
  // The 64 covers everything but the compressed data: 8 bytes of signature, 25 of IHDR, and 12 of
  // framing for each of IDAT and IEND, 57 in all.
  out.reserve(zippedBytes + 64);
  std::string header;
  be32(header, uint32_t(width));
  be32(header, uint32_t(height));
  header += {8, char(rgb ? 2 : 6), 0, 0, 0};  // 8 bits a channel, RGB or RGBA, deflate, no interlace
  chunk(out, "IHDR", header.data(), header.size());
  chunk(out, "IDAT", zipped.data(), zippedBytes);
  chunk(out, "IEND", nullptr, 0);
  return out;
}

Result<std::string> PngWriter::webp(cairo_surface_t* surface) {
  auto image = Image::of(surface);
  if (!image) return Error{image.error()};
  const auto [data, width, height, stride] = *image;
  // WebP takes straight RGBA bytes in that order, so the pixels are repacked here with no padding
  // between rows, hence the stride of width * 4 below.
  std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
    unsigned char* dst = rgba.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; ++x, dst += 4) {
      const uint32_t p = src[x], a = p >> 24;
      uint32_t r, g, b;
      straighten(p, r, g, b);
      dst[0] = static_cast<unsigned char>(r), dst[1] = static_cast<unsigned char>(g);
      dst[2] = static_cast<unsigned char>(b), dst[3] = static_cast<unsigned char>(a);
    }
  }
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80.0f, &out);
  if (size == 0) return Error{"the picture cannot be encoded as WebP"};
  // The encoder allocated this buffer, so it is copied into the string and then released with
  // WebPFree, not free or delete.
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}
