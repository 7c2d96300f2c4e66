// Guards reply compression against: a body that does not come back as sent through gunzip,
// and gzip sent to a client that refused it ("gzip;q=0") or never asked.
#include "server/base/Gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

std::string gunzip(const std::string& z) {
  z_stream s{};
  inflateInit2(&s, 15 + 16);
  std::string out(1 << 20, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
  s.avail_in = static_cast<uInt>(z.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&s, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? s.total_out : 0);
  inflateEnd(&s);
  return out;
}

TEST(GzipTest, CompressedBodiesComeBackExactly) {
  std::string body;
  for (int i = 0; i < 5000; ++i) body += "\"jw0itemID" + std::to_string(i) + "\":" + std::to_string(i * 7) + ",";
  for (const std::string& text : {std::string(), std::string("x"), body}) {
    auto z = Gzip::compress(text);
    ASSERT_TRUE(z) << z.error();
    EXPECT_EQ(gunzip(z.value()), text);
  }
}

TEST(GzipTest, OnlyAnAcceptedGzipCounts) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},           {"gzip", true}, {"GZIP", true},    {"deflate, gzip", true}, {"gzip;q=0", false},
      {"gzip; q=0.5", true}, {"br", false},  {"x-gzip", false}, {"gzip;q=0.0", false},   {"identity, br;q=1", false},
  };
  for (const auto& [value, accepted] : cases) EXPECT_EQ(Gzip::accepted(value), accepted) << value;
}

}  // namespace
