#pragma once

#include <cstdint>
#include <cstring>

#include "tessaryn/foundation/json/coder.hpp"

/// Integers and enums held in memory at the width and signedness their coder records.
namespace tessaryn::json::detail {

inline std::int64_t loadSigned(const void* at, std::uint8_t size) {
  switch (size) {
    case 1:
      return *static_cast<const std::int8_t*>(at);
    case 2:
      return *static_cast<const std::int16_t*>(at);
    case 4:
      return *static_cast<const std::int32_t*>(at);
    default:
      return *static_cast<const std::int64_t*>(at);
  }
}

inline std::uint64_t loadUnsigned(const void* at, std::uint8_t size) {
  switch (size) {
    case 1:
      return *static_cast<const std::uint8_t*>(at);
    case 2:
      return *static_cast<const std::uint16_t*>(at);
    case 4:
      return *static_cast<const std::uint32_t*>(at);
    default:
      return *static_cast<const std::uint64_t*>(at);
  }
}

/// Stores the low `size` bytes of `bits`: the caller has checked that the value fits.
inline void storeBits(void* at, std::uint8_t size, std::uint64_t bits) {
  switch (size) {
    case 1:
      *static_cast<std::uint8_t*>(at) = static_cast<std::uint8_t>(bits);
      return;
    case 2:
      *static_cast<std::uint16_t*>(at) = static_cast<std::uint16_t>(bits);
      return;
    case 4:
      *static_cast<std::uint32_t*>(at) = static_cast<std::uint32_t>(bits);
      return;
    default:
      *static_cast<std::uint64_t*>(at) = bits;
      return;
  }
}

/// An enum's value as a signed 64-bit number, whatever its underlying type.
inline std::int64_t loadEnumValue(const Coder& coder, const void* at) {
  if (coder.integer.isSigned) return loadSigned(at, coder.integer.size);
  return static_cast<std::int64_t>(loadUnsigned(at, coder.integer.size));
}

}  // namespace tessaryn::json::detail
