// Guards the listing version known from change notices against: a version trusted while no
// connection listens, or one heard on a connection since lost (a reconnected listener has
// missed what was sent between); a write through this server that the next request does not
// see because no read has confirmed it yet; a read that confirms a version although the
// connection changed while it ran; an older notice or read that lowers what is known.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "server/listing/ListingVersion.h"

namespace {

using Link = ListingVersion::Link;
constexpr Link kUp{true, 0};

TEST(ListingVersionTest, TrustedOnlyWhileTheSameConnectionListensAndWritesAreConfirmed) {
  struct Case {
    const char* what;
    std::function<void(ListingVersion&)> steps;
    Link asked;
    std::optional<int64_t> known;
  };
  const Case cases[] = {
      {"nothing heard", [](ListingVersion&) {}, kUp, std::nullopt},
      {"a notice", [](ListingVersion& v) { v.heard(7, kUp); }, kUp, 7},
      {"an older notice after a newer one", [](ListingVersion& v) { v.heard(7, kUp), v.heard(5, kUp); }, kUp, 7},
      {"not listening now", [](ListingVersion& v) { v.heard(7, kUp); }, Link{false, 0}, std::nullopt},
      {"heard before a loss, asked after the reconnect", [](ListingVersion& v) { v.heard(7, kUp); }, Link{true, 1},
       std::nullopt},
      {"heard again after the reconnect",
       [](ListingVersion& v) {
         v.heard(7, kUp), v.heard(8, Link{true, 1});
       },
       Link{true, 1}, 8},
      {"a read while listening",
       [](ListingVersion& v) {
         auto b = v.before(kUp);
         v.read(b, 4, kUp);
       },
       kUp, 4},
      {"a read across a loss",
       [](ListingVersion& v) {
         auto b = v.before(kUp);
         v.read(b, 4, Link{true, 1});
       },
       Link{true, 1}, std::nullopt},
      {"a read begun while not listening",
       [](ListingVersion& v) {
         auto b = v.before(Link{false, 0});
         v.read(b, 4, kUp);
       },
       kUp, std::nullopt},
      {"an older read after a newer notice",
       [](ListingVersion& v) {
         v.heard(9, kUp);
         auto b = v.before(kUp);
         v.read(b, 6, kUp);
       },
       kUp, 9},
      {"an own write, then its notice but no read",
       [](ListingVersion& v) { v.heard(3, kUp), v.wrote(), v.heard(4, kUp); }, kUp, std::nullopt},
      {"an own write, then a read",
       [](ListingVersion& v) {
         v.heard(3, kUp), v.wrote();
         auto b = v.before(kUp);
         v.read(b, 4, kUp);
       },
       kUp, 4},
      {"an own write during a read",
       [](ListingVersion& v) {
         v.heard(3, kUp);
         auto b = v.before(kUp);
         v.wrote();
         v.read(b, 3, kUp);
       },
       kUp, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingVersion v;
    c.steps(v);
    EXPECT_EQ(v.known(c.asked), c.known);
  }
}

}  // namespace
