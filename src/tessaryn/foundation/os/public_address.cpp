#include "tessaryn/foundation/os/public_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn {
namespace {

// What the special-purpose address registries say of a block's "Globally Reachable".
enum class Reach : std::uint8_t {
  local,   ///< Not globally reachable: no public server is there.
  global,  ///< Globally reachable, though inside a block that is not.
  /// A form that carries an IPv4 address and leads to it (mapped, translated, 6to4): the carried
  /// address decides, so that a private network is not reached through its IPv6 spelling.
  carried,
};

struct RegistryEntry {
  std::string_view block;  ///< The network and its prefix length, "198.18.0.0/15".
  Reach reach;
  std::size_t carriedAt = 12;  ///< Where a carried IPv4 address starts, in bytes.
};

// The IANA IPv4 Special-Purpose Address Registry, and multicast from the IPv4 Multicast Address
// Space Registry. An entry that the registry marks "N/A" is taken as not globally reachable.
constexpr std::array ipv4Registry = {
    RegistryEntry{"0.0.0.0/8", Reach::local},           // "This network", RFC 791
    RegistryEntry{"0.0.0.0/32", Reach::local},          // "This host on this network", RFC 1122
    RegistryEntry{"10.0.0.0/8", Reach::local},          // Private-Use, RFC 1918
    RegistryEntry{"100.64.0.0/10", Reach::local},       // Shared Address Space, RFC 6598
    RegistryEntry{"127.0.0.0/8", Reach::local},         // Loopback, RFC 1122
    RegistryEntry{"169.254.0.0/16", Reach::local},      // Link Local, RFC 3927
    RegistryEntry{"172.16.0.0/12", Reach::local},       // Private-Use, RFC 1918
    RegistryEntry{"192.0.0.0/24", Reach::local},        // IETF Protocol Assignments, RFC 6890
    RegistryEntry{"192.0.0.0/29", Reach::local},        // IPv4 Service Continuity Prefix, RFC 7335
    RegistryEntry{"192.0.0.8/32", Reach::local},        // IPv4 dummy address, RFC 7600
    RegistryEntry{"192.0.0.9/32", Reach::global},       // Port Control Protocol Anycast, RFC 7723
    RegistryEntry{"192.0.0.10/32", Reach::global},      // Traversal Using Relays around NAT Anycast, RFC 8155
    RegistryEntry{"192.0.0.170/32", Reach::local},      // NAT64/DNS64 Discovery, RFC 8880
    RegistryEntry{"192.0.0.171/32", Reach::local},      // NAT64/DNS64 Discovery, RFC 8880
    RegistryEntry{"192.0.2.0/24", Reach::local},        // Documentation (TEST-NET-1), RFC 5737
    RegistryEntry{"192.31.196.0/24", Reach::global},    // AS112-v4, RFC 7535
    RegistryEntry{"192.52.193.0/24", Reach::global},    // AMT, RFC 7450
    RegistryEntry{"192.88.99.0/24", Reach::local},      // Deprecated (6to4 Relay Anycast), RFC 7526
    RegistryEntry{"192.168.0.0/16", Reach::local},      // Private-Use, RFC 1918
    RegistryEntry{"192.175.48.0/24", Reach::global},    // Direct Delegation AS112 Service, RFC 7534
    RegistryEntry{"198.18.0.0/15", Reach::local},       // Benchmarking, RFC 2544
    RegistryEntry{"198.51.100.0/24", Reach::local},     // Documentation (TEST-NET-2), RFC 5737
    RegistryEntry{"203.0.113.0/24", Reach::local},      // Documentation (TEST-NET-3), RFC 5737
    RegistryEntry{"224.0.0.0/4", Reach::local},         // Multicast, RFC 5771
    RegistryEntry{"240.0.0.0/4", Reach::local},         // Reserved, RFC 1112
    RegistryEntry{"255.255.255.255/32", Reach::local},  // Limited Broadcast, RFC 919
};

// The IANA IPv6 Special-Purpose Address Registry; besides it, the forms that carry an IPv4 address
// (compatible and translated), and site-local and multicast from the IPv6 Address Space Registry.
// The registry marks IPv4-mapped addresses not reachable as IPv6 destinations, yet a socket given
// one speaks IPv4 to the address it carries, so that address decides. Of the entries it marks
// "N/A", 6to4 leads to the IPv4 address it carries and is judged by it; the others are not public.
constexpr std::array ipv6Registry = {
    RegistryEntry{"::1/128", Reach::local},             // Loopback Address, RFC 4291
    RegistryEntry{"::/128", Reach::local},              // Unspecified Address, RFC 4291
    RegistryEntry{"::/96", Reach::carried},             // IPv4-compatible (deprecated), RFC 4291
    RegistryEntry{"::ffff:0:0/96", Reach::carried},     // IPv4-mapped Address, RFC 4291
    RegistryEntry{"::ffff:0:0:0/96", Reach::carried},   // IPv4-translated, RFC 2765
    RegistryEntry{"64:ff9b::/96", Reach::carried},      // IPv4-IPv6 Translat., RFC 6052
    RegistryEntry{"64:ff9b:1::/48", Reach::local},      // IPv4-IPv6 Translat., RFC 8215
    RegistryEntry{"100::/64", Reach::local},            // Discard-Only Address Block, RFC 6666
    RegistryEntry{"100:0:0:1::/64", Reach::local},      // Dummy IPv6 Prefix, RFC 9780
    RegistryEntry{"2001::/23", Reach::local},           // IETF Protocol Assignments, RFC 2928
    RegistryEntry{"2001::/32", Reach::local},           // TEREDO, RFC 4380
    RegistryEntry{"2001:1::1/128", Reach::global},      // Port Control Protocol Anycast, RFC 7723
    RegistryEntry{"2001:1::2/128", Reach::global},      // Traversal Using Relays around NAT Anycast, RFC 8155
    RegistryEntry{"2001:1::3/128", Reach::global},      // DNS-SD Service Registration Protocol Anycast, RFC 9665
    RegistryEntry{"2001:2::/48", Reach::local},         // Benchmarking, RFC 5180
    RegistryEntry{"2001:3::/32", Reach::global},        // AMT, RFC 7450
    RegistryEntry{"2001:4:112::/48", Reach::global},    // AS112-v6, RFC 7535
    RegistryEntry{"2001:10::/28", Reach::local},        // Deprecated (previously ORCHID), RFC 4843
    RegistryEntry{"2001:20::/28", Reach::global},       // ORCHIDv2, RFC 7343
    RegistryEntry{"2001:30::/28", Reach::global},       // Drone Remote ID Protocol Entity Tags, RFC 9374
    RegistryEntry{"2001:db8::/32", Reach::local},       // Documentation, RFC 3849
    RegistryEntry{"2002::/16", Reach::carried, 2},      // 6to4, RFC 3056
    RegistryEntry{"2620:4f:8000::/48", Reach::global},  // Direct Delegation AS112 Service, RFC 7534
    RegistryEntry{"3fff::/20", Reach::local},           // Documentation, RFC 9637
    RegistryEntry{"5f00::/16", Reach::local},           // Segment Routing (SRv6) SIDs, RFC 9602
    RegistryEntry{"fc00::/7", Reach::local},            // Unique-Local, RFC 4193
    RegistryEntry{"fe80::/10", Reach::local},           // Link-Local Unicast, RFC 4291
    RegistryEntry{"fec0::/10", Reach::local},           // Site-local (deprecated), RFC 3879
    RegistryEntry{"ff00::/8", Reach::local},            // Multicast, RFC 4291
};

constexpr std::size_t ipv4Bytes = 4;
constexpr std::size_t ipv6Bytes = 16;

struct Block {
  std::array<std::uint8_t, ipv6Bytes> network{};
  std::size_t prefixLength = 0;
  Reach reach = Reach::local;
  std::size_t carriedAt = 0;
};

Block blockOf(int family, const RegistryEntry& entry) {
  const std::size_t slash = entry.block.find('/');
  const std::string network(entry.block.substr(0, slash));
  const std::string_view length = entry.block.substr(slash + 1);
  Block block{.reach = entry.reach, .carriedAt = entry.carriedAt};
  const auto parsed = std::from_chars(length.data(), length.data() + length.size(), block.prefixLength);
  if (slash == std::string_view::npos || parsed.ec != std::errc{} ||
      ::inet_pton(family, network.c_str(), block.network.data()) != 1) {
    throw std::logic_error("malformed address registry entry: " + std::string(entry.block));
  }
  return block;
}

template <std::size_t count>
std::vector<Block> blocksOf(int family, const std::array<RegistryEntry, count>& registry) {
  std::vector<Block> blocks;
  blocks.reserve(registry.size());
  for (const RegistryEntry& entry : registry) blocks.push_back(blockOf(family, entry));
  return blocks;
}

const std::vector<Block>& ipv4Blocks() {
  static const std::vector<Block> blocks = blocksOf(AF_INET, ipv4Registry);
  return blocks;
}

const std::vector<Block>& ipv6Blocks() {
  static const std::vector<Block> blocks = blocksOf(AF_INET6, ipv6Registry);
  return blocks;
}

bool contains(const Block& block, std::span<const std::uint8_t> address) {
  const std::size_t wholeBytes = block.prefixLength / 8;
  const std::size_t restBits = block.prefixLength % 8;
  if (!std::equal(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(wholeBytes), block.network.begin())) {
    return false;
  }
  if (restBits == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xFF << (8 - restBits));
  return (address[wholeBytes] & mask) == block.network[wholeBytes];
}

// The registries nest (a globally reachable anycast address inside a block that is not), so the
// most specific entry is the one that speaks for an address.
const Block* mostSpecificBlock(const std::vector<Block>& blocks, std::span<const std::uint8_t> address) {
  const Block* found = nullptr;
  for (const Block& block : blocks) {
    if (!contains(block, address)) continue;
    if (!found || block.prefixLength > found->prefixLength) found = &block;
  }
  return found;
}

bool isPublicIPv4(std::span<const std::uint8_t, ipv4Bytes> address) {
  const Block* block = mostSpecificBlock(ipv4Blocks(), address);
  return !block || block->reach == Reach::global;
}

bool isPublicIPv6(std::span<const std::uint8_t, ipv6Bytes> address) {
  const Block* block = mostSpecificBlock(ipv6Blocks(), address);
  if (!block) return true;
  switch (block->reach) {
    case Reach::local:
      return false;
    case Reach::global:
      return true;
    case Reach::carried:
      return isPublicIPv4(address.subspan(block->carriedAt).first<ipv4Bytes>());
  }
  return false;
}

}  // namespace

bool isPublicAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &address, sizeof ipv4);
    std::array<std::uint8_t, ipv4Bytes> bytes{};
    std::memcpy(bytes.data(), &ipv4.sin_addr, bytes.size());
    return isPublicIPv4(bytes);
  }
  if (address.sa_family == AF_INET6) {
    sockaddr_in6 ipv6{};
    std::memcpy(&ipv6, &address, sizeof ipv6);
    std::array<std::uint8_t, ipv6Bytes> bytes{};
    std::memcpy(bytes.data(), &ipv6.sin6_addr, bytes.size());
    return isPublicIPv6(bytes);
  }
  return false;
}

}  // namespace tessaryn
