#pragma once

#include <cstdint>
#include <string>

namespace tessaryn::testing {

/// The four bytes of `number`, least significant first, as a bus message of that order holds it.
inline std::string littleEndian(std::uint32_t number) {
  std::string bytes;
  for (int at = 0; at < 4; ++at) bytes.push_back(static_cast<char>(number >> (8 * at) & 0xFF));
  return bytes;
}

}  // namespace tessaryn::testing
