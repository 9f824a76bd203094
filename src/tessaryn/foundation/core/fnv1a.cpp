#include "tessaryn/foundation/core/fnv1a.hpp"

#include <array>
#include <charconv>

namespace tessaryn {

std::string lowercaseHex(std::uint64_t value) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return std::string(digits.data(), result.ptr);
}

}  // namespace tessaryn
