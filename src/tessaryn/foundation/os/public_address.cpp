#include "tessaryn/foundation/os/public_address.hpp"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace tessaryn {
namespace {

struct IPv4Range {
  std::uint32_t network;
  int prefixLength;
};

// The ranges that no public server is reached at.
constexpr std::array nonPublicIPv4 = {
    IPv4Range{0x00000000, 8},   // this network
    IPv4Range{0x0A000000, 8},   // private
    IPv4Range{0x64400000, 10},  // shared by carriers
    IPv4Range{0x7F000000, 8},   // this computer
    IPv4Range{0xA9FE0000, 16},  // link-local
    IPv4Range{0xAC100000, 12},  // private
    IPv4Range{0xC0A80000, 16},  // private
    IPv4Range{0xE0000000, 4},   // multicast
    IPv4Range{0xF0000000, 4},   // reserved, the broadcast address among them
};

bool inRange(std::uint32_t address, const IPv4Range& range) {
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefixLength);
  return (address & mask) == range.network;
}

bool isPublicIPv4(std::uint32_t address) {
  for (const IPv4Range& range : nonPublicIPv4) {
    if (inRange(address, range)) return false;
  }
  return true;
}

std::uint32_t embeddedIPv4(const in6_addr& address) {
  return (std::uint32_t{address.s6_addr[12]} << 24) | (std::uint32_t{address.s6_addr[13]} << 16) |
         (std::uint32_t{address.s6_addr[14]} << 8) | std::uint32_t{address.s6_addr[15]};
}

bool isUniqueLocal(const in6_addr& address) { return (address.s6_addr[0] & 0xFE) == 0xFC; }

bool isPublicIPv6(const in6_addr& address) {
  if (IN6_IS_ADDR_V4MAPPED(&address)) return isPublicIPv4(embeddedIPv4(address));
  return !IN6_IS_ADDR_UNSPECIFIED(&address) && !IN6_IS_ADDR_LOOPBACK(&address) && !IN6_IS_ADDR_LINKLOCAL(&address) &&
         !IN6_IS_ADDR_SITELOCAL(&address) && !IN6_IS_ADDR_MULTICAST(&address) && !isUniqueLocal(address);
}

}  // namespace

bool isPublicAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &address, sizeof ipv4);
    return isPublicIPv4(ntohl(ipv4.sin_addr.s_addr));
  }
  if (address.sa_family == AF_INET6) {
    sockaddr_in6 ipv6{};
    std::memcpy(&ipv6, &address, sizeof ipv6);
    return isPublicIPv6(ipv6.sin6_addr);
  }
  return false;
}

}  // namespace tessaryn
