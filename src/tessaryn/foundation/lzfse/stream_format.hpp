#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fixed numbers of the stream format, shared by the encoder and the decoder.
namespace tessaryn::lzfse {

/// A block's four opening bytes, read as a little-endian number.
constexpr std::uint32_t magicOf(std::string_view text) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

inline constexpr std::uint32_t endOfStreamMagic = magicOf("bvx$");
inline constexpr std::uint32_t uncompressedMagic = magicOf("bvx-");
inline constexpr std::uint32_t lzvnMagic = magicOf("bvxn");
inline constexpr std::uint32_t packedEntropyMagic = magicOf("bvx2");
inline constexpr std::uint32_t plainEntropyMagic = magicOf("bvx1");

inline constexpr std::size_t magicSize = 4;
/// Magic, output size and three header words.
inline constexpr std::size_t packedFixedHeaderSize = 32;
inline constexpr std::size_t plainHeaderSize = 772;
/// Magic, output size and payload size.
inline constexpr std::size_t lzvnHeaderSize = 12;
/// Magic and size.
inline constexpr std::size_t uncompressedHeaderSize = 8;

inline constexpr std::uint32_t maxTriplesPerBlock = 10'000;
inline constexpr std::uint32_t maxLiteralsPerBlock = 40'000;
/// Literals are decoded by four interleaved states, so their count is a multiple of this.
inline constexpr std::uint32_t literalStateCount = 4;
/// The triple payload opens with this many zero bytes, for decoders that read ahead.
inline constexpr std::size_t triplePayloadLeadingZeros = 8;

/// The symbols of one entropy-coded table: how many states it has and, for the triple values, how
/// many extra bits each symbol carries.
template <std::size_t SymbolCount>
struct Alphabet {
  std::uint32_t stateCount;
  unsigned stateBits;
  std::array<std::uint8_t, SymbolCount> extraBits{};
  std::array<std::uint32_t, SymbolCount> bases{};

  static constexpr std::size_t symbolCount = SymbolCount;

  constexpr std::uint32_t largestValue() const {
    return bases[SymbolCount - 1] + (std::uint32_t{1} << extraBits[SymbolCount - 1]) - 1;
  }
};

template <std::size_t SymbolCount>
constexpr Alphabet<SymbolCount> makeAlphabet(std::uint32_t stateCount, unsigned stateBits,
                                             std::array<std::uint8_t, SymbolCount> extraBits) {
  Alphabet<SymbolCount> alphabet{stateCount, stateBits, extraBits, {}};
  std::uint32_t base = 0;
  for (std::size_t symbol = 0; symbol < SymbolCount; ++symbol) {
    alphabet.bases[symbol] = base;
    base += std::uint32_t{1} << extraBits[symbol];
  }
  return alphabet;
}

constexpr std::array<std::uint8_t, 64> distanceExtraBits() {
  std::array<std::uint8_t, 64> bits{};
  for (std::size_t symbol = 0; symbol < bits.size(); ++symbol) bits[symbol] = static_cast<std::uint8_t>(symbol / 4);
  return bits;
}

/// Literal run length of a triple.
inline constexpr auto literalLengthAlphabet =
    makeAlphabet<20>(64, 6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8});
/// Match length of a triple.
inline constexpr auto matchLengthAlphabet =
    makeAlphabet<20>(64, 6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11});
/// Match distance of a triple; 0 repeats the block's previous distance.
inline constexpr auto distanceAlphabet = makeAlphabet<64>(256, 8, distanceExtraBits());
/// The literal bytes themselves carry no extra bits.
inline constexpr auto literalAlphabet = makeAlphabet<256>(1024, 10, {});

inline constexpr std::uint32_t maxLiteralLength = literalLengthAlphabet.largestValue();
inline constexpr std::uint32_t maxMatchLength = matchLengthAlphabet.largestValue();
inline constexpr std::uint32_t maxDistance = distanceAlphabet.largestValue();

static_assert(maxLiteralLength == 315 && maxMatchLength == 2359 && maxDistance == 262'139);

/// The frequencies stored in a header, in this order.
inline constexpr std::size_t storedFrequencyCount = literalLengthAlphabet.symbolCount +
                                                    matchLengthAlphabet.symbolCount + distanceAlphabet.symbolCount +
                                                    literalAlphabet.symbolCount;
static_assert(storedFrequencyCount == 360);

/// The most output an entropy-coded block can make from its counts.
constexpr std::uint64_t largestEntropyBlockOutput(std::uint64_t literalCount, std::uint64_t tripleCount) {
  return literalCount + tripleCount * maxMatchLength;
}

/// The most output one byte of an LZVN payload can make: a two-byte long match of 271 bytes.
inline constexpr std::uint64_t largestLzvnOutputPerPayloadByte = 136;

}  // namespace tessaryn::lzfse
