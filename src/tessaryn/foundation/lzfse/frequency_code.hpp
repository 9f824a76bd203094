#pragma once

#include <cstdint>

// The variable-length code of the frequencies in a packed block header. Codes are packed from the
// lowest bit up; the low bits of a code say how wide it is.
namespace tessaryn::lzfse {

struct FrequencyCode {
  std::uint32_t bits = 0;
  unsigned width = 0;
};

/// The largest frequency the code can hold.
inline constexpr std::uint32_t largestCodedFrequency = 1047;
/// The widest code: a reader that has this many bits in hand can always decode one frequency.
inline constexpr unsigned widestFrequencyCode = 14;

/// The code of `frequency`, which is at most `largestCodedFrequency`.
FrequencyCode encodeFrequency(std::uint32_t frequency);

struct DecodedFrequency {
  std::uint32_t value = 0;
  unsigned width = 0;
};

/// The frequency whose code sits in the low bits of `bits`.
DecodedFrequency decodeFrequency(std::uint32_t bits);

}  // namespace tessaryn::lzfse
