// Guards client addresses against: X-Forwarded-For believed from an untrusted peer, a spoofed
// entry left of the proxy's taken as the client, a garbage entry taken as an address, and one
// IPv6 subscriber escaping limits by hopping through the addresses of its /64.
#include <gtest/gtest.h>

#include "server/http/ClientAddress.h"

namespace {

TEST(ClientAddressTest, ForwardedForIsReadRightToLeftFromTrustedProxies) {
  ClientAddress a({"10.0.0.1", "10.0.0.2", "::1"});
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* client;
  };
  const Case cases[] = {
      {"192.0.2.9", "203.0.113.5", "192.0.2.9"},  // not a proxy: its header is ignored
      {"10.0.0.1", "", "10.0.0.1"},               // a proxy without the header
      {"10.0.0.1", "203.0.113.5", "203.0.113.5"},
      {"10.0.0.1", "198.51.100.1, 203.0.113.5", "203.0.113.5"},  // the left entry is the client's word
      {"10.0.0.1", "203.0.113.5, 10.0.0.2", "203.0.113.5"},      // two proxies deep
      {"10.0.0.1", "10.0.0.2", "10.0.0.2"},                      // only proxies: the last one
      {"10.0.0.1", "203.0.113.5, junk", "10.0.0.1"},             // garbage: stop at the peer
      {"::1", "2001:db8::7", "2001:db8::7"},
  };
  for (const Case& c : cases) EXPECT_EQ(a.client(c.peer, c.forwarded), c.client) << c.peer << " / " << c.forwarded;
}

TEST(ClientAddressTest, AddressesAreNormalisedAndIpv6CountsByItsNetwork) {
  EXPECT_EQ(ClientAddress::normalise("::ffff:192.0.2.1"), "192.0.2.1");
  EXPECT_EQ(ClientAddress::normalise("not an address"), "");
  EXPECT_EQ(ClientAddress::limitKey("192.0.2.1"), "192.0.2.1");
  EXPECT_EQ(ClientAddress::limitKey("2001:db8:1:2:aaaa::1"), ClientAddress::limitKey("2001:db8:1:2:bbbb::9"));
  EXPECT_NE(ClientAddress::limitKey("2001:db8:1:2::1"), ClientAddress::limitKey("2001:db8:1:3::1"));
}

}  // namespace
