#include "tessaryn/foundation/os/public_address.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

namespace tessaryn {
namespace {

bool isPublic(const std::string& text) {
  sockaddr_storage storage{};
  if (text.find(':') == std::string::npos) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &ipv4.sin_addr), 1) << text;
    std::memcpy(&storage, &ipv4, sizeof ipv4);
  } else {
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &ipv6.sin6_addr), 1) << text;
    std::memcpy(&storage, &ipv6, sizeof ipv6);
  }
  return isPublicAddress(reinterpret_cast<const sockaddr&>(storage));
}

TEST(PublicAddress, TellsThePublicInternetFromThisComputerAndPrivateNetworks) {
  for (const char* address : {"0.0.0.0",
                              "10.1.2.3",
                              "100.64.0.1",
                              "127.0.0.1",
                              "127.9.9.9",
                              "169.254.1.1",
                              "172.16.0.1",
                              "172.31.255.255",
                              "192.168.1.1",
                              "224.0.0.1",
                              "255.255.255.255",
                              "::",
                              "::1",
                              "fe80::1",
                              "fc00::1",
                              "fd12:3456::1",
                              "fec0::1",
                              "ff02::1",
                              "::ffff:127.0.0.1",
                              "::ffff:10.0.0.1",
                              "::ffff:192.168.0.1"}) {
    EXPECT_FALSE(isPublic(address)) << address;
  }
  for (const char* address : {"1.1.1.1", "9.255.255.255", "11.0.0.1", "100.128.0.1", "172.15.0.1", "172.32.0.1",
                              "192.169.0.1", "223.255.255.254", "2606:4700::1111", "::ffff:8.8.8.8"}) {
    EXPECT_TRUE(isPublic(address)) << address;
  }
  sockaddr other{};
  other.sa_family = AF_UNIX;
  EXPECT_FALSE(isPublicAddress(other));
}

// Each entry of the special-purpose address registries, and the few of other registries that no
// server of the public internet answers at, by its first and last address.
TEST(PublicAddress, JudgesEachRegistryEntryFromItsFirstToItsLastAddress) {
  const struct {
    const char* first;
    const char* last;
    bool isPublic;
  } entries[] = {
      {"0.0.0.0", "0.255.255.255", false},
      {"10.0.0.0", "10.255.255.255", false},
      {"100.64.0.0", "100.127.255.255", false},
      {"127.0.0.0", "127.255.255.255", false},
      {"169.254.0.0", "169.254.255.255", false},
      {"172.16.0.0", "172.31.255.255", false},
      {"192.0.0.0", "192.0.0.255", false},
      {"192.0.0.0", "192.0.0.7", false},
      {"192.0.0.8", "192.0.0.8", false},
      {"192.0.0.9", "192.0.0.9", true},
      {"192.0.0.10", "192.0.0.10", true},
      {"192.0.0.170", "192.0.0.171", false},
      {"192.0.2.0", "192.0.2.255", false},
      {"192.31.196.0", "192.31.196.255", true},
      {"192.52.193.0", "192.52.193.255", true},
      {"192.88.99.0", "192.88.99.255", false},
      {"192.168.0.0", "192.168.255.255", false},
      {"192.175.48.0", "192.175.48.255", true},
      {"198.18.0.0", "198.19.255.255", false},
      {"198.51.100.0", "198.51.100.255", false},
      {"203.0.113.0", "203.0.113.255", false},
      {"224.0.0.0", "239.255.255.255", false},
      {"240.0.0.0", "255.255.255.255", false},
      {"::1", "::1", false},
      {"::", "::", false},
      {"::0.0.0.0", "::255.255.255.255", false},
      {"::ffff:0.0.0.0", "::ffff:255.255.255.255", false},
      {"::ffff:0:0.0.0.0", "::ffff:0:255.255.255.255", false},
      {"64:ff9b::", "64:ff9b::ffff:ffff", false},
      {"64:ff9b:1::", "64:ff9b:1:ffff:ffff:ffff:ffff:ffff", false},
      {"100::", "100::ffff:ffff:ffff:ffff", false},
      {"100:0:0:1::", "100:0:0:1:ffff:ffff:ffff:ffff", false},
      {"2001::", "2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"2001::", "2001:0:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"2001:1::1", "2001:1::3", true},
      {"2001:2::", "2001:2:0:ffff:ffff:ffff:ffff:ffff", false},
      {"2001:3::", "2001:3:ffff:ffff:ffff:ffff:ffff:ffff", true},
      {"2001:4:112::", "2001:4:112:ffff:ffff:ffff:ffff:ffff", true},
      {"2001:10::", "2001:1f:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"2001:20::", "2001:2f:ffff:ffff:ffff:ffff:ffff:ffff", true},
      {"2001:30::", "2001:3f:ffff:ffff:ffff:ffff:ffff:ffff", true},
      {"2001:db8::", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"2002::", "2002:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"2620:4f:8000::", "2620:4f:8000:ffff:ffff:ffff:ffff:ffff", true},
      {"3fff::", "3fff:fff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"5f00::", "5f00:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"fc00::", "fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"fe80::", "febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"fec0::", "feff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"ff00::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
  };
  for (const auto& entry : entries) {
    EXPECT_EQ(isPublic(entry.first), entry.isPublic) << entry.first;
    EXPECT_EQ(isPublic(entry.last), entry.isPublic) << entry.last;
  }
}

TEST(PublicAddress, TakesTheAddressesJustOutsideEachEntryForPublic) {
  for (const char* address : {"1.0.0.0",
                              "100.63.255.255",
                              "100.128.0.0",
                              "126.255.255.255",
                              "128.0.0.0",
                              "169.253.255.255",
                              "169.255.0.0",
                              "191.255.255.255",
                              "192.0.1.0",
                              "192.0.1.255",
                              "192.0.3.0",
                              "192.88.98.255",
                              "192.88.100.0",
                              "192.167.255.255",
                              "198.17.255.255",
                              "198.20.0.0",
                              "198.51.99.255",
                              "198.51.101.0",
                              "203.0.112.255",
                              "203.0.114.0",
                              "2001:200::",
                              "2001:db7:ffff:ffff:ffff:ffff:ffff:ffff",
                              "2001:db9::",
                              "2003::",
                              "2620:4f:7fff:ffff:ffff:ffff:ffff:ffff",
                              "2620:4f:8001::",
                              "3fff:1000::",
                              "5f01::"}) {
    EXPECT_TRUE(isPublic(address)) << address;
  }
}

// NAT64, 6to4 and the other forms that lead to an IPv4 address reach a private network as surely.
TEST(PublicAddress, JudgesAFormThatCarriesAnIPv4AddressByThatAddress) {
  const struct {
    const char* address;
    bool isPublic;
  } forms[] = {
      {"::8.8.8.8", true},
      {"::10.0.0.1", false},
      {"::ffff:198.18.0.1", false},
      {"::ffff:0:8.8.8.8", true},
      {"::ffff:0:192.168.1.1", false},
      {"64:ff9b::8.8.8.8", true},
      {"64:ff9b::198.18.0.1", false},
      {"64:ff9b::127.0.0.1", false},
      {"64:ff9b:1::8.8.8.8", false},
      {"2002:808:808::1", true},
      {"2002:c0a8:101::1", false},
      {"2002:7f00:1::1", false},
      {"2001:0:808:808::1", false},
  };
  for (const auto& form : forms) EXPECT_EQ(isPublic(form.address), form.isPublic) << form.address;
}

}  // namespace
}  // namespace tessaryn
