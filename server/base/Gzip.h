#pragma once
// gzip (RFC 1952) encoding of a reply body, for clients that send "Accept-Encoding: gzip".
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class Gzip {
 public:
  static Result<std::string> compress(std::string_view data);

  // A piece of many gzip bodies, compressed once: raw deflate blocks that end on a byte
  // boundary and are not final, with the CRC-32 and length of the data.
  struct Segment {
    std::string deflated;
    uint32_t crc = 0;
    uint64_t size = 0;
    uint32_t combine = 0;  // zlib's operator that appends a CRC of `size` bytes (crc32_combine_op)
  };
  static Result<Segment> segment(std::string_view data);
  static uint32_t crc32(std::string_view data);
  // What goes before and after a shared segment so that before + segment.deflated + after is
  // one gzip body of head + data + tail. head and tail go in stored blocks: they are short
  // and differ per reply, so compressing them would cost more than it saves.
  struct Frame {
    std::string before, after;
  };
  static Frame frame(std::string_view head, const Segment& shared, std::string_view tail);
  // For tests: the data of a gzip body, or an error.
  static Result<std::string> decompress(std::string_view body);
  // Whether an Accept-Encoding value admits gzip (a "gzip" token whose q is not 0).
  static bool accepted(std::string_view acceptEncoding);
};
