#include "tessaryn/foundation/lzfse/entropy_block_encoder.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <vector>

#include "tessaryn/foundation/lzfse/bit_streams.hpp"
#include "tessaryn/foundation/lzfse/entropy_block_header.hpp"
#include "tessaryn/foundation/lzfse/entropy_tables.hpp"
#include "tessaryn/foundation/lzfse/stream_format.hpp"

namespace tessaryn::lzfse {
namespace {

template <std::size_t SymbolCount, std::uint32_t LargestValue>
constexpr std::array<std::uint8_t, LargestValue + 1> makeSymbolTable(const Alphabet<SymbolCount>& alphabet) {
  std::array<std::uint8_t, LargestValue + 1> table{};
  std::size_t symbol = 0;
  for (std::uint32_t value = 0; value <= LargestValue; ++value) {
    while (symbol + 1 < SymbolCount && alphabet.bases[symbol + 1] <= value) ++symbol;
    table[value] = static_cast<std::uint8_t>(symbol);
  }
  return table;
}

constexpr auto literalLengthSymbols = makeSymbolTable<20, maxLiteralLength>(literalLengthAlphabet);
constexpr auto matchLengthSymbols = makeSymbolTable<20, maxMatchLength>(matchLengthAlphabet);

/// Distance symbols come four to each count of extra bits: with w = distance + 4, the symbol is
/// 4e + (w >> e) - 4 where e = floor(log2 w) - 2.
std::uint8_t distanceSymbol(std::uint32_t distance) {
  const std::uint32_t w = distance + 4;
  const unsigned extra = static_cast<unsigned>(std::bit_width(w)) - 3;
  return static_cast<std::uint8_t>(4 * extra + (w >> extra) - 4);
}

/// A triple value as its symbol and extra bits.
struct CodedValue {
  std::uint8_t symbol;
  std::uint8_t extraWidth;
  std::uint32_t extra;
};

template <std::size_t SymbolCount>
CodedValue codedValue(const Alphabet<SymbolCount>& alphabet, std::uint8_t symbol, std::uint32_t value) {
  return {symbol, alphabet.extraBits[symbol], value - alphabet.bases[symbol]};
}

struct CodedTriple {
  CodedValue literalLength;
  CodedValue matchLength;
  CodedValue distance;
};

/// Frequencies and encoding steps of one table.
template <std::size_t SymbolCount>
struct TableCoder {
  std::array<std::uint32_t, SymbolCount> counts{};
  std::array<std::uint16_t, SymbolCount> frequencies{};
  std::array<SymbolEncoding, SymbolCount> encodings{};

  void prepare(std::uint32_t stateCount) {
    normalizeFrequencies(counts, stateCount, frequencies);
    buildEncodeTable(frequencies, stateCount, encodings);
  }
};

/// The bits of one literal or value: the state bits, and for a value its extra bits beneath them.
struct Field {
  std::uint64_t bits;
  unsigned width;
};

template <std::size_t SymbolCount>
Field encodeValue(const TableCoder<SymbolCount>& coder, const Alphabet<SymbolCount>& alphabet, const CodedValue& value,
                  std::uint32_t& state) {
  const auto step = encodeSymbol(coder.encodings[value.symbol], alphabet.stateCount, state);
  return {value.extra | std::uint64_t{step.bits} << value.extraWidth, value.extraWidth + step.width};
}

/// Joins fields so that the first one given ends up on top, where the decoder reads it first.
Field stacked(Field top, Field below) { return {below.bits | top.bits << below.width, below.width + top.width}; }

class BlockEncoder {
 public:
  BlockEncoder(std::span<const std::uint8_t> literals, std::span<const Triple> triples) {
    collectLiterals(literals);
    collectTriples(triples);
  }

  void appendTo(std::uint32_t outputSize, std::string& stream) {
    literalCoder_.prepare(literalAlphabet.stateCount);
    literalLengthCoder_.prepare(literalLengthAlphabet.stateCount);
    matchLengthCoder_.prepare(matchLengthAlphabet.stateCount);
    distanceCoder_.prepare(distanceAlphabet.stateCount);

    header_.outputSize = outputSize;
    auto literalPayload = encodeLiterals();
    auto triplePayload = encodeTriples();
    header_.literalLengthFrequencies = literalLengthCoder_.frequencies;
    header_.matchLengthFrequencies = matchLengthCoder_.frequencies;
    header_.distanceFrequencies = distanceCoder_.frequencies;
    header_.literalFrequencies = literalCoder_.frequencies;

    stream += writePackedHeader(header_);
    stream.append(reinterpret_cast<const char*>(literalPayload.data()), literalPayload.size());
    stream.append(reinterpret_cast<const char*>(triplePayload.data()), triplePayload.size());
  }

 private:
  void collectLiterals(std::span<const std::uint8_t> literals) {
    literals_.assign(literals.begin(), literals.end());
    // The decoder takes literals four at a time; the filler repeats the last one, which costs least.
    const std::uint8_t filler = literals.empty() ? 0 : literals.back();
    while (literals_.size() % literalStateCount != 0) literals_.push_back(filler);
    for (const auto literal : literals_) ++literalCoder_.counts[literal];
  }

  void collectTriples(std::span<const Triple> triples) {
    coded_.reserve(triples.size());
    for (const auto& triple : triples) {
      const CodedTriple coded{
          codedValue(literalLengthAlphabet, literalLengthSymbols[triple.literalLength], triple.literalLength),
          codedValue(matchLengthAlphabet, matchLengthSymbols[triple.matchLength], triple.matchLength),
          codedValue(distanceAlphabet, distanceSymbol(triple.distance), triple.distance)};
      ++literalLengthCoder_.counts[coded.literalLength.symbol];
      ++matchLengthCoder_.counts[coded.matchLength.symbol];
      ++distanceCoder_.counts[coded.distance.symbol];
      coded_.push_back(coded);
    }
  }

  std::vector<std::uint8_t> encodeLiterals() {
    BitWriter writer(literals_.size() * literalAlphabet.stateBits);
    std::array<std::uint32_t, literalStateCount> states{};
    for (std::size_t index = literals_.size(); index > 0;) {
      index -= literalStateCount;
      Field group{0, 0};
      // The first lane goes on top, where the decoder reads first.
      for (std::size_t lane = literalStateCount; lane-- > 0;) {
        const auto step =
            encodeSymbol(literalCoder_.encodings[literals_[index + lane]], literalAlphabet.stateCount, states[lane]);
        group = stacked({step.bits, step.width}, group);
      }
      writer.append(group.bits, group.width);
    }
    for (std::size_t lane = 0; lane < literalStateCount; ++lane) {
      header_.literalStates[lane] = static_cast<std::uint16_t>(states[lane]);
    }
    header_.literalCount = static_cast<std::uint32_t>(literals_.size());
    auto finished = std::move(writer).finish();
    header_.literalPayloadBytes = static_cast<std::uint32_t>(finished.bytes.size());
    header_.literalPad = finished.pad;
    return std::move(finished.bytes);
  }

  std::vector<std::uint8_t> encodeTriples() {
    constexpr unsigned widestTriple = 54;
    BitWriter writer(8 * triplePayloadLeadingZeros + coded_.size() * widestTriple);
    writer.append(0, 32);
    writer.append(0, 32);
    std::uint32_t literalLengthState = 0;
    std::uint32_t matchLengthState = 0;
    std::uint32_t distanceState = 0;
    for (std::size_t index = coded_.size(); index > 0;) {
      const CodedTriple& triple = coded_[--index];
      const Field distance = encodeValue(distanceCoder_, distanceAlphabet, triple.distance, distanceState);
      const Field matchLength =
          encodeValue(matchLengthCoder_, matchLengthAlphabet, triple.matchLength, matchLengthState);
      const Field literalLength =
          encodeValue(literalLengthCoder_, literalLengthAlphabet, triple.literalLength, literalLengthState);
      const Field whole = stacked(literalLength, stacked(matchLength, distance));
      writer.append(whole.bits, whole.width);
    }
    header_.tripleCount = static_cast<std::uint32_t>(coded_.size());
    header_.literalLengthState = static_cast<std::uint16_t>(literalLengthState);
    header_.matchLengthState = static_cast<std::uint16_t>(matchLengthState);
    header_.distanceState = static_cast<std::uint16_t>(distanceState);
    auto finished = std::move(writer).finish();
    header_.triplePayloadBytes = static_cast<std::uint32_t>(finished.bytes.size());
    header_.triplePad = finished.pad;
    return std::move(finished.bytes);
  }

  std::vector<std::uint8_t> literals_;
  std::vector<CodedTriple> coded_;
  TableCoder<literalAlphabet.symbolCount> literalCoder_;
  TableCoder<literalLengthAlphabet.symbolCount> literalLengthCoder_;
  TableCoder<matchLengthAlphabet.symbolCount> matchLengthCoder_;
  TableCoder<distanceAlphabet.symbolCount> distanceCoder_;
  EntropyBlockHeader header_;
};

}  // namespace

void appendEntropyBlock(std::span<const std::uint8_t> literals, std::span<const Triple> triples,
                        std::uint32_t outputSize, std::string& stream) {
  BlockEncoder(literals, triples).appendTo(outputSize, stream);
}

}  // namespace tessaryn::lzfse
