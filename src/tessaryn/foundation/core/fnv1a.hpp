#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaryn {

/// The FNV-1a offset basis and prime of the 64-bit variant.
inline constexpr std::uint64_t fnv1a64OffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t fnv1a64Prime = 0x100000001b3ULL;

/// FNV-1a over the bytes: each byte is XORed into the state, which is then multiplied by the prime,
/// modulo 2^64. Other bases and primes give independent hashes of the same shape. Identifiers built
/// from it are stored, so its result never changes.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t basis = fnv1a64OffsetBasis,
                                std::uint64_t prime = fnv1a64Prime) {
  std::uint64_t state = basis;
  for (const char byte : bytes) {
    state ^= static_cast<std::uint8_t>(byte);
    state *= prime;
  }
  return state;
}

/// The value in lower-case hexadecimal without leading zeros ("0" for zero).
std::string lowercaseHex(std::uint64_t value);

}  // namespace tessaryn
