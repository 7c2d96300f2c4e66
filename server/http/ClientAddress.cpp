/*
 * Works out which address a request came from and turns addresses into comparable keys. Peers and
 * forwarded entries are matched as text against trusted_, so both sides must have gone through
 * normalise() first.
 */
#include "server/http/ClientAddress.h"

#include <boost/asio/ip/address.hpp>

namespace ip = boost::asio::ip;

ClientAddress::ClientAddress(const std::vector<std::string>& trustedProxies) {
  for (const auto& a : trustedProxies) {
    // An entry that is not an IP address, such as a host name, is dropped.
    std::string n = normalise(a);
    if (!n.empty()) trusted_.insert(n);
  }
}

std::string ClientAddress::normalise(const std::string& address) {
  boost::system::error_code ec;
  ip::address a = ip::make_address(address, ec);
  if (ec) return "";
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = ip::make_address_v4(ip::v4_mapped, a.to_v6());
  return a.to_string();
}

std::string ClientAddress::limitKey(const std::string& address) {
  boost::system::error_code ec;
  ip::address a = ip::make_address(address, ec);
  if (ec || a.is_v4()) return address;
  auto bytes = a.to_v6().to_bytes();
  // Clearing the last 8 bytes gives 2001:db8::1 and 2001:db8::2 the same key, 2001:db8::/64.
  for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return ip::address_v6(bytes).to_string() + "/64";
}

bool ClientAddress::trusted(const std::string& normalisedPeer) const { return trusted_.count(normalisedPeer) > 0; }

std::string ClientAddress::client(const std::string& normalisedPeer, const std::string& forwardedFor) const {
  if (!trusted(normalisedPeer) || forwardedFor.empty()) return normalisedPeer;
  std::string client = normalisedPeer;
  size_t end = forwardedFor.size();
  while (true) {
    size_t comma = forwardedFor.rfind(',', end == 0 ? 0 : end - 1);
    size_t begin = comma == std::string::npos ? 0 : comma + 1;
    std::string entry = forwardedFor.substr(begin, end - begin);
    const auto first = entry.find_first_not_of(" \t"), last = entry.find_last_not_of(" \t");
    entry = first == std::string::npos ? "" : entry.substr(first, last - first + 1);
    std::string n = normalise(entry);
    if (n.empty()) return client;
    client = n;
    if (!trusted(n) || comma == std::string::npos) return client;
    end = comma;
  }
}
