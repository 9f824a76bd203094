#include "tessaryn/foundation/https/proxy_choice.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/case_mapping.hpp"

namespace tessaryn {
namespace {

// In the order the transfer library reads them for an HTTPS request; the first that is set and
// not empty counts.
constexpr std::array<std::string_view, 4> proxyVariables{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
constexpr std::array<std::string_view, 2> bypassVariables{"no_proxy", "NO_PROXY"};
constexpr std::string_view entrySeparators = ", \t";
constexpr std::string_view everyHost = "*";

std::optional<std::string> firstSet(std::span<const std::string_view> names, const Environment& environment) {
  for (const std::string_view name : names) {
    if (auto value = environment.nonEmptyValue(name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string_view> entriesOf(std::string_view list) {
  std::vector<std::string_view> entries;
  while (!list.empty()) {
    const std::size_t start = list.find_first_not_of(entrySeparators);
    if (start == std::string_view::npos) break;
    list.remove_prefix(start);
    const std::size_t end = std::min(list.find_first_of(entrySeparators), list.size());
    entries.push_back(list.substr(0, end));
    list.remove_prefix(end);
  }
  return entries;
}

std::string_view withoutTrailingDot(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

// "example.com" names example.com and www.example.com, never notexample.com.
bool namesHost(std::string_view entry, std::string_view host) {
  entry = withoutTrailingDot(entry);
  if (entry.starts_with('.')) entry.remove_prefix(1);
  host = withoutTrailingDot(host);
  if (entry.empty() || entry.size() > host.size()) return false;
  const std::string_view tail = host.substr(host.size() - entry.size());
  const bool wholeLabels = tail.size() == host.size() || host[host.size() - tail.size() - 1] == '.';
  return wholeLabels && equalsIgnoringCase(tail, entry);
}

// An IPv4 or IPv6 address as its bytes; IPv6 may stand in brackets.
struct Address {
  int family = AF_UNSPEC;
  std::array<unsigned char, 16> bytes{};
  std::size_t size = 0;
};

std::optional<Address> addressIn(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  const std::string terminated(text);
  Address address;
  if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET;
    address.size = 4;
    return address;
  }
  if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET6;
    address.size = 16;
    return address;
  }
  return std::nullopt;
}

bool samePrefix(const Address& first, const Address& second, std::size_t bits) {
  const std::size_t wholeBytes = bits / 8;
  for (std::size_t index = 0; index < wholeBytes; ++index) {
    if (first.bytes[index] != second.bytes[index]) return false;
  }
  const std::size_t restBits = bits % 8;
  if (restBits == 0) return true;
  const auto mask = static_cast<unsigned char>(0xFF << (8 - restBits));
  return (first.bytes[wholeBytes] & mask) == (second.bytes[wholeBytes] & mask);
}

// "10.0.0.0/8" names the addresses that begin so; an address without a length names itself.
bool namesAddress(std::string_view entry, const Address& host) {
  const std::size_t slash = entry.find('/');
  const auto address = addressIn(entry.substr(0, slash));
  if (!address || address->family != host.family) return false;
  std::size_t bits = host.size * 8;
  if (slash != std::string_view::npos) {
    const std::string_view length = entry.substr(slash + 1);
    std::size_t given = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), given);
    if (error != std::errc{} || end != length.data() + length.size() || given > bits) return false;
    if (given > 0) bits = given;
  }
  return samePrefix(*address, host, bits);
}

bool bypasses(std::string_view list, std::string_view host) {
  const std::vector<std::string_view> entries = entriesOf(list);
  if (entries.size() == 1 && entries.front() == everyHost) return true;
  const auto address = addressIn(host);
  for (const std::string_view entry : entries) {
    if (address ? namesAddress(entry, *address) : namesHost(entry, host)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> proxyFor(std::string_view host, const Environment& environment) {
  auto proxy = firstSet(proxyVariables, environment);
  if (!proxy) return std::nullopt;
  const auto bypass = firstSet(bypassVariables, environment);
  if (bypass && bypasses(*bypass, host)) return std::nullopt;
  return proxy;
}

}  // namespace tessaryn
