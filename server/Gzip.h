#pragma once
// gzip (RFC 1952) encoding of a reply body, for clients that send "Accept-Encoding: gzip".
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class Gzip {
 public:
  static Result<std::string> compress(std::string_view data);
  // Whether an Accept-Encoding value admits gzip (a "gzip" token whose q is not 0).
  static bool accepted(std::string_view acceptEncoding);
};
