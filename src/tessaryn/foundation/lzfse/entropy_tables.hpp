#pragma once

#include <cstdint>
#include <span>

// The state tables of the entropy coder. In a table of N states each symbol of frequency f owns the
// next f states, in symbol order. Decoding in a symbol's j-th state yields the symbol, takes k bits
// b and moves to state (v << k) - N + b, where v = f + j and N <= (v << k) < 2N. Encoding runs the
// same step backwards.
namespace tessaryn::lzfse {

/// Sum of a table's frequencies, to compare with its state count.
std::uint32_t frequencySum(std::span<const std::uint16_t> frequencies);

/// Frequencies proportional to `counts` that add up to exactly `stateCount`, a power of two, with at
/// least 1 for every symbol counted; all zero when nothing is counted. Integer arithmetic only, so
/// every machine gets the same table.
void normalizeFrequencies(std::span<const std::uint32_t> counts, std::uint32_t stateCount,
                          std::span<std::uint16_t> frequencies);

/// Decoding one literal state.
struct LiteralDecodeEntry {
  std::uint16_t nextBase = 0;  ///< (v << k) - N: the next state before the k bits are added.
  std::uint8_t bits = 0;       ///< k
  std::uint8_t symbol = 0;
};

/// Decoding one state of a triple value: the state bits and then the symbol's extra bits are read as
/// one field, state bits on top.
struct ValueDecodeEntry {
  std::uint8_t totalBits = 0;  ///< k plus the extra bits.
  std::uint8_t extraBits = 0;
  std::uint16_t nextBase = 0;
  std::uint32_t valueBase = 0;
};

/// A decode table has one entry per state and, after them, a sink: states that no symbol owns lead
/// to it, and it leads only to itself, so a damaged stream ends up in a state that the decoder
/// refuses at the end of the block.
inline constexpr std::uint32_t sinkValue = 0xFFFF'FFFF;

/// Fills `table` (stateCount + 1 entries). Frequencies must add up to at most `stateCount`.
void buildLiteralDecodeTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                             std::span<LiteralDecodeEntry> table);

/// Fills `table` (stateCount + 1 entries). Frequencies must add up to at most `stateCount`; the sink
/// yields `sinkValue`, which every triple check refuses.
void buildValueDecodeTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                           std::span<const std::uint8_t> extraBits, std::span<const std::uint32_t> bases,
                           std::span<ValueDecodeEntry> table);

/// Encoding one symbol: from state x, with y = x + N, the encoder writes the low k bits of y and moves
/// to state (y >> k) + offset, where k is `maxShift`, or one less when y < `threshold`.
struct SymbolEncoding {
  std::uint16_t threshold = 0;
  std::uint8_t maxShift = 0;
  std::int32_t offset = 0;  ///< The symbol's first state minus its frequency.
};

/// Fills `table` (one entry per symbol) from frequencies that add up to exactly `stateCount`.
void buildEncodeTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                      std::span<SymbolEncoding> table);

/// The bits that encoding one symbol writes.
struct EncodedStep {
  std::uint32_t bits;
  unsigned width;
};

/// Encodes one symbol from `state` and moves `state` to the state that decodes it.
inline EncodedStep encodeSymbol(const SymbolEncoding& encoding, std::uint32_t stateCount, std::uint32_t& state) {
  const std::uint32_t y = state + stateCount;
  const unsigned width = encoding.maxShift - (y < encoding.threshold ? 1u : 0u);
  state = static_cast<std::uint32_t>(static_cast<std::int32_t>(y >> width) + encoding.offset);
  return {y & ((std::uint32_t{1} << width) - 1), width};
}

}  // namespace tessaryn::lzfse
