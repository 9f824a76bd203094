#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/lzfse/bit_streams.hpp"
#include "tessaryn/foundation/lzfse/decode_output.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_header.hpp"
#include "tessaryn/foundation/lzfse/entropy_tables.hpp"

namespace tessaryn::lzfse {

/// Tables and buffers that decoding reuses from one entropy-coded block to the next.
class EntropyBlockDecoder {
 public:
  EntropyBlockDecoder();

  /// Decodes one block, which makes exactly `header.outputSize` bytes at the output's position; the
  /// output has room for them. Throws when the header or a payload is damaged.
  void decode(const EntropyBlockHeader& header, std::string_view literalPayload, std::string_view triplePayload,
              DecodeOutput& output);

 private:
  void buildTables(const EntropyBlockHeader& header);
  void decodeLiterals(const EntropyBlockHeader& header, std::string_view payload);
  void decodeTriples(const EntropyBlockHeader& header, std::string_view payload, DecodeOutput& output);

  std::array<LiteralDecodeEntry, literalAlphabet.stateCount + 1> literalTable_{};
  std::array<ValueDecodeEntry, literalLengthAlphabet.stateCount + 1> literalLengthTable_{};
  std::array<ValueDecodeEntry, matchLengthAlphabet.stateCount + 1> matchLengthTable_{};
  std::array<ValueDecodeEntry, distanceAlphabet.stateCount + 1> distanceTable_{};
  PaddedPayload payload_;
  /// The block's literals, with room for the overshoot of literal copies.
  std::vector<std::uint8_t> literals_;
};

}  // namespace tessaryn::lzfse
