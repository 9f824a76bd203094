#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessaryn/foundation/lzfse/stream_format.hpp"

namespace tessaryn::lzfse {

/// The header of an entropy-coded block, in either of its two layouts. The literal payload follows
/// the header, and the triple payload follows that.
struct EntropyBlockHeader {
  std::uint32_t outputSize = 0;
  std::uint32_t literalCount = 0;
  std::uint32_t literalPayloadBytes = 0;
  std::uint32_t literalPad = 7;  ///< 7 minus the unused high bits of the payload's last byte.
  std::array<std::uint16_t, literalStateCount> literalStates{};
  std::uint32_t tripleCount = 0;
  std::uint32_t triplePayloadBytes = 0;
  std::uint32_t triplePad = 7;
  std::uint16_t literalLengthState = 0;
  std::uint16_t matchLengthState = 0;
  std::uint16_t distanceState = 0;
  std::array<std::uint16_t, literalLengthAlphabet.symbolCount> literalLengthFrequencies{};
  std::array<std::uint16_t, matchLengthAlphabet.symbolCount> matchLengthFrequencies{};
  std::array<std::uint16_t, distanceAlphabet.symbolCount> distanceFrequencies{};
  std::array<std::uint16_t, literalAlphabet.symbolCount> literalFrequencies{};

  bool operator==(const EntropyBlockHeader&) const = default;
};

/// What walking the blocks of a stream needs, read before the frequencies.
struct EntropyBlockExtent {
  std::uint32_t outputSize = 0;
  std::uint64_t headerSize = 0;
  std::uint64_t payloadSize = 0;
  std::uint32_t literalCount = 0;
  std::uint32_t tripleCount = 0;
};

/// `block` starts at the magic and holds at least `packedFixedHeaderSize` bytes.
EntropyBlockExtent readPackedExtent(std::string_view block);
/// `block` starts at the magic and holds at least `plainHeaderSize` bytes.
EntropyBlockExtent readPlainExtent(std::string_view block);

/// The whole header; `header` is exactly the header's bytes, magic included. Throws when the
/// frequencies run past it.
EntropyBlockHeader readPackedHeader(std::string_view header);
EntropyBlockHeader readPlainHeader(std::string_view header);

/// Throws unless every count, state, pad and table of `header` is within the format's bounds.
void checkEntropyBlockHeader(const EntropyBlockHeader& header);

/// Bit count of a payload from its byte count and pad; negative for an impossible pair.
std::int64_t payloadBitCount(std::uint32_t payloadBytes, std::uint32_t pad);

/// The packed layout, magic included, with the shortest frequency codes.
std::string writePackedHeader(const EntropyBlockHeader& header);

}  // namespace tessaryn::lzfse
