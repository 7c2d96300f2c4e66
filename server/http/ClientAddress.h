#pragma once
// Who a request comes from, for connection caps and rate limits. A peer that is a trusted
// proxy speaks for its client in X-Forwarded-For; anybody else's X-Forwarded-For is ignored,
// because a client can write any address there.
#include <optional>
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
  // trusted proxy when the peer is trusted, else the peer. nullopt when an entry it reads is
  // not a bare address ("ip:port", "unknown", "[v6]", empty): guessing would make the proxy
  // or some other address the client, so such a request is refused.
  std::optional<std::string> client(const std::string& normalisedPeer, const std::string& forwardedFor) const;

 private:
  std::set<std::string> trusted_;
};
