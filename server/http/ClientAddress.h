#pragma once
// Who a request comes from, for connection caps and rate limits. A peer that is a trusted
// proxy speaks for its client in X-Forwarded-For; anybody else's X-Forwarded-For is ignored,
// because a client can write any address there.
#include <set>
#include <string>
#include <vector>

class ClientAddress {
 public:
  explicit ClientAddress(const std::vector<std::string>& trustedProxies);

  // The peer's text form, with an IPv4-mapped IPv6 address written as IPv4; "" when `address`
  // is not an IP address.
  static std::string normalise(const std::string& address);
  // What limits count by: the address itself for IPv4, its /64 network for IPv6, since one
  // subscriber usually holds a whole /64.
  static std::string limitKey(const std::string& address);

  bool trusted(const std::string& normalisedPeer) const;
  // The client of a request from `peer`: the rightmost X-Forwarded-For entry that is not a
  // trusted proxy when the peer is trusted, else the peer. Stops at an entry that is not an
  // address, taking the entry to its right.
  std::string client(const std::string& normalisedPeer, const std::string& forwardedFor) const;

 private:
  std::set<std::string> trusted_;
};
