/*
 * Turns a PNG or JPEG file into an RGBA surface no larger than the given limits. decodePicture()
 * picks the decoder by the file's first bytes; the decoder reads the header, refuses oversized
 * pictures, and feeds rows through a RowShrinker into the surface. Library errors jump back to the
 * decoder's setjmp and come out as a DecodedPicture carrying a fault and a message. Rows are
 * shrunk as they arrive, so the full-size picture is buffered here just for interlaced PNGs.
 */
#include "platform/PictureDecoder.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

DecodedPicture fail(PictureFault fault, std::string detail) {
  DecodedPicture d;
  d.fault = fault;
  d.detail = std::move(detail);
  return d;
}

// Averages source rows into an output surface of a smaller (or equal) size. Rows arrive in
// order as RGBA bytes; each output pixel is the alpha-weighted mean of the source pixels that
// fall on it, so transparent pixels do not darken their neighbours.
class RowShrinker {
 public:
  // Maps each source column to an output column and counts how many land on each. From 5 columns
  // to 2 the map is 0, 0, 0, 1, 1 and the counts are 3 and 2. An output wider than the source
  // would leave columns that nothing reaches.
  RowShrinker(int srcW, int srcH, SDL_Surface* out)
      : srcW_(srcW), srcH_(srcH), out_(out), sums_(size_t(out->w) * 4), counts_(size_t(out->w)), xMap_(size_t(srcW)) {
    for (int x = 0; x < srcW; ++x) {
      xMap_[size_t(x)] = int(int64_t(x) * out->w / srcW);
      ++counts_[size_t(xMap_[size_t(x)])];
    }
  }

  // Adds one source row to the sums, first writing out the previous output row when this one falls
  // on the next. Takes exactly srcH rows; one more would map below the surface.
  void addRow(const uint8_t* rgba) {
    const int oy = int(int64_t(srcY_) * out_->h / srcH_);
    if (oy != outY_ && rows_ > 0) flush();
    outY_ = oy;
    for (int x = 0; x < srcW_; ++x) {
      const uint8_t* p = rgba + size_t(x) * 4;
      uint64_t* s = &sums_[size_t(xMap_[size_t(x)]) * 4];
      s[0] += uint64_t(p[0]) * p[3];
      s[1] += uint64_t(p[1]) * p[3];
      s[2] += uint64_t(p[2]) * p[3];
      s[3] += p[3];
    }
    ++rows_;
    ++srcY_;
  }

  // The last output row has no later row to push it out, so it is written here.
  void finish() {
    if (rows_ > 0) flush();
  }

 private:
  // Colour is divided by the summed alpha, alpha by the number of source pixels, both rounded. One
  // opaque red pixel and one transparent pixel give red 65025 / 255 = 255 and alpha 255 / 2,
  // rounded to 128.
  void flush() {
    auto* row = static_cast<uint8_t*>(out_->pixels) + size_t(outY_) * size_t(out_->pitch);
    for (int x = 0; x < out_->w; ++x) {
      uint64_t* s = &sums_[size_t(x) * 4];
      const uint64_t n = uint64_t(counts_[size_t(x)]) * uint64_t(rows_);
      uint8_t* p = row + size_t(x) * 4;
      // Fully transparent: there is no alpha to divide by.
      if (s[3] == 0) {
        std::memset(p, 0, 4);
      } else {
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((s[c] + s[3] / 2) / s[3]);
        p[3] = uint8_t((s[3] + n / 2) / n);
      }
      std::fill(s, s + 4, 0);
    }
    rows_ = 0;
  }

  int srcW_, srcH_;
  SDL_Surface* out_;
  std::vector<uint64_t> sums_;
  std::vector<int> counts_;
  std::vector<int> xMap_;
  int srcY_ = 0, outY_ = 0, rows_ = 0;
};

// RGBA32 means the bytes R, G, B, A in memory order on any machine, which is how RowShrinker
// writes them.
SurfacePtr newSurface(int w, int h) {
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
}

// ---- PNG ----

struct PngError {
  std::jmp_buf jump;
  char message[256] = "";
};

// libpng does not allow an error handler to return, so this saves the message and jumps.
void pngOnError(png_structp png, png_const_charp msg) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", msg);
  std::longjmp(e->jump, 1);
}
void pngOnWarning(png_structp, png_const_charp) {}

DecodedPicture decodePng(FILE* f, const std::string& path, const PictureLimits& limits) {
  PngError err;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, pngOnError, pngOnWarning);
  if (!png) return fail(PictureFault::Damaged, "cannot start the PNG decoder for " + path);
  png_infop info = png_create_info_struct(png);
  // Everything that must be freed after a jump lives outside the setjmp frame's locals.
  // (A jump skips destructors and may lose locals held in registers: the header flag is
  // volatile.)
  volatile bool headerRead = false;
  std::vector<uint8_t> row, whole;
  std::vector<png_bytep> rows;
  SurfacePtr out;
  std::optional<RowShrinker> shrink;
  if (setjmp(err.jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return fail(headerRead ? PictureFault::Damaged : PictureFault::NotAPicture,
                "the PNG " + path + " cannot be decoded: " + err.message);
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const int w = int(png_get_image_width(png, info)), h = int(png_get_image_height(png, info));
  headerRead = true;
  // Multiplied in 64 bits: 60000 x 60000 would overflow an int.
  const int64_t pixels = int64_t(w) * h;
  const int interlace = png_get_interlace_type(png, info);
  // Interlaced pictures have a limit of their own because they are held whole, at 4 bytes a pixel.
  if (pixels > limits.maxSourcePixels || (interlace != PNG_INTERLACE_NONE && pixels > limits.maxInterlacedPixels)) {
    png_destroy_read_struct(&png, &info, nullptr);
    DecodedPicture d = fail(PictureFault::TooLarge, "the PNG " + path + " is " + std::to_string(w) + " x " +
                                                        std::to_string(h) + " pixels, more than can be shown");
    d.sourceWidth = w;
    d.sourceHeight = h;
    return d;
  }
  const int colour = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  // These steps bring every PNG colour type and depth to 8-bit RGBA, the 4 bytes a pixel that the
  // row buffers are sized for. Pictures with neither an alpha channel nor a tRNS chunk get an
  // opaque filler.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  // Puts the conversions into effect, so it has to follow them and precede the first row read.
  png_read_update_info(png, info);

  int ow, oh;
  shrunkSize(w, h, limits.maxSide, ow, oh);
  out = newSurface(ow, oh);
  if (!out) longjmp(err.jump, 1);
  shrink.emplace(w, h, out.get());
  // Rows of an interlaced picture are complete only after the last pass, while the shrinker needs
  // finished rows in order.
  if (passes > 1) {
    whole.resize(size_t(pixels) * 4);
    rows.resize(size_t(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = whole.data() + size_t(y) * size_t(w) * 4;
    png_read_image(png, rows.data());
    for (int y = 0; y < h; ++y) shrink->addRow(rows[size_t(y)]);
  } else {
    row.resize(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
      png_read_row(png, row.data(), nullptr);
      shrink->addRow(row.data());
    }
  }
  shrink->finish();
  // Reads the chunks after the pixels; an error there still fails the whole picture.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  DecodedPicture result;
  result.surface = std::move(out);
  result.sourceWidth = w;
  result.sourceHeight = h;
  return result;
}

// ---- JPEG ----

struct JpegError {
  // Must stay the first member: jpegOnError() casts the pointer to it back to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

void jpegOnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}
// libjpeg sends warnings about recoverable damage here. They are ignored, so decoding goes on past
// them.
void jpegOnMessage(j_common_ptr, int) {}

// The decoder's working memory (a progressive JPEG keeps every coefficient of the picture).
constexpr long kJpegMemory = 256L << 20;

DecodedPicture decodeJpeg(FILE* f, const std::string& path, const PictureLimits& limits) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegOnError;
  err.mgr.emit_message = jpegOnMessage;
  volatile bool headerRead = false;
  std::vector<uint8_t> row;
  SurfacePtr out;
  std::optional<RowShrinker> shrink;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    // Running into the memory limit is recognised by the words of libjpeg's message and reported
    // as too large, not as damaged.
    const bool memory = std::strstr(err.message, "memory") || std::strstr(err.message, "Backing store");
    return fail(memory       ? PictureFault::TooLarge
                : headerRead ? PictureFault::Damaged
                             : PictureFault::NotAPicture,
                "the JPEG " + path + " cannot be decoded: " + err.message);
  }
  jpeg_create_decompress(&cinfo);
  // Set after the create call, which is what sets up `cinfo.mem`.
  cinfo.mem->max_memory_to_use = kJpegMemory;
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  const int w = int(cinfo.image_width), h = int(cinfo.image_height);
  headerRead = true;
  if (int64_t(w) * h > limits.maxSourcePixels) {
    jpeg_destroy_decompress(&cinfo);
    DecodedPicture d = fail(PictureFault::TooLarge, "the JPEG " + path + " is " + std::to_string(w) + " x " +
                                                        std::to_string(h) + " pixels, more than can be shown");
    d.sourceWidth = w;
    d.sourceHeight = h;
    return d;
  }
  int ow, oh;
  shrunkSize(w, h, limits.maxSide, ow, oh);
  // The largest of the decoder's own reductions that still leaves at least the wanted size.
  const int longer = std::max(w, h), wanted = std::max(ow, oh);
  // For 4000 x 3000 and a longest side of 1000, halves give 2000 and quarters 1000, both enough,
  // but eighths give 500, so denom ends at 4. RowShrinker does whatever reduction is left.
  unsigned denom = 1;
  while (denom < 8 && (longer + int(denom) * 2 - 1) / (int(denom) * 2) >= wanted) denom *= 2;
  cinfo.scale_num = 1;
  cinfo.scale_denom = denom;
  // A libjpeg-turbo colour space that delivers opaque RGBA, the layout addRow() reads.
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const int dw = int(cinfo.output_width), dh = int(cinfo.output_height);
  // Worked out again from the reduced size, because the shrinker now sees the decoder's rows and
  // not the file's.
  shrunkSize(dw, dh, limits.maxSide, ow, oh);
  out = newSurface(ow, oh);
  if (!out) longjmp(err.jump, 1);
  shrink.emplace(dw, dh, out.get());
  row.resize(size_t(dw) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    shrink->addRow(row.data());
  }
  shrink->finish();
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  DecodedPicture result;
  result.surface = std::move(out);
  // The size in the file, not the reduced one the decoder delivered.
  result.sourceWidth = w;
  result.sourceHeight = h;
  return result;
}

}  // namespace

// Scales the longer side down to maxSide and rounds the other; smaller pictures keep their size.
// 4000 x 3000 with maxSide 1024 gives 1024 x 768. A 5000 x 1 strip would round to height 0, so
// each side is kept at 1 or more.
void shrunkSize(int w, int h, int maxSide, int& outW, int& outH) {
  const int longer = std::max(w, h);
  if (longer <= maxSide) {
    outW = w;
    outH = h;
    return;
  }
  outW = std::max(1, int((int64_t(w) * maxSide + longer / 2) / longer));
  outH = std::max(1, int((int64_t(h) * maxSide + longer / 2) / longer));
}

// Goes by content, so the file's extension does not matter.
DecodedPicture decodePicture(const std::string& path, const PictureLimits& limits) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return fail(PictureFault::NotAPicture, "cannot open the picture " + path + ": " + std::strerror(errno));
  unsigned char head[8] = {};
  const size_t n = std::fread(head, 1, sizeof head, f.get());
  // The decoders expect to read the signature themselves.
  std::rewind(f.get());
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n == 8 && std::memcmp(head, kPng, 8) == 0) return decodePng(f.get(), path, limits);
  // `n` is checked so that a file shorter than the signature is not matched.
  if (n >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff) return decodeJpeg(f.get(), path, limits);
  return fail(PictureFault::NotAPicture, n == 0 ? "the picture " + path + " is empty"
                                                : "the file " + path + " is neither a PNG nor a JPEG picture");
}
