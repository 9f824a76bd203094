#include "tessaryn/activity/synthesis/packet_reference.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tessaryn {
namespace {

bool isPlainDecimal(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::size_t> packetReferencePosition(std::string_view entry, std::size_t nodeCount) {
  if (!entry.starts_with('E')) return std::nullopt;
  const std::string_view digits = entry.substr(1);
  if (!isPlainDecimal(digits)) return std::nullopt;
  std::uint64_t position = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (position >= nodeCount) return std::nullopt;
  return static_cast<std::size_t>(position);
}

}  // namespace tessaryn
