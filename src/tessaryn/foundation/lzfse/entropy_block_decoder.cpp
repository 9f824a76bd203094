#include "tessaryn/foundation/lzfse/entropy_block_decoder.hpp"

#include <cstddef>

#include "tessaryn/foundation/lzfse/stream_error.hpp"

namespace tessaryn::lzfse {
namespace {

constexpr std::size_t literalSlack = 32;

/// One step of a literal state: the literal, and the state moved on.
inline std::uint8_t decodeLiteral(const LiteralDecodeEntry* table, std::uint32_t& state, BackwardBitReader& reader) {
  const LiteralDecodeEntry entry = table[state];
  state = entry.nextBase + static_cast<std::uint32_t>(reader.take(entry.bits));
  return entry.symbol;
}

/// One step of a triple value's state: the value, and the state moved on.
inline std::uint32_t decodeValue(const ValueDecodeEntry* table, std::uint32_t& state, BackwardBitReader& reader) {
  const ValueDecodeEntry entry = table[state];
  const auto field = static_cast<std::uint32_t>(reader.take(entry.totalBits));
  state = entry.nextBase + (field >> entry.extraBits);
  return entry.valueBase + (field & ((std::uint32_t{1} << entry.extraBits) - 1));
}

template <std::size_t SymbolCount, std::size_t Entries>
void buildValueTable(const Alphabet<SymbolCount>& alphabet, const std::array<std::uint16_t, SymbolCount>& frequencies,
                     std::array<ValueDecodeEntry, Entries>& table) {
  buildValueDecodeTable(frequencies, alphabet.stateCount, alphabet.extraBits, alphabet.bases, table);
}

}  // namespace

EntropyBlockDecoder::EntropyBlockDecoder() : literals_(maxLiteralsPerBlock + literalSlack) {}

void EntropyBlockDecoder::decode(const EntropyBlockHeader& header, std::string_view literalPayload,
                                 std::string_view triplePayload, DecodeOutput& output) {
  checkEntropyBlockHeader(header);
  buildTables(header);
  decodeLiterals(header, literalPayload);
  decodeTriples(header, triplePayload, output);
}

void EntropyBlockDecoder::buildTables(const EntropyBlockHeader& header) {
  buildLiteralDecodeTable(header.literalFrequencies, literalAlphabet.stateCount, literalTable_);
  buildValueTable(literalLengthAlphabet, header.literalLengthFrequencies, literalLengthTable_);
  buildValueTable(matchLengthAlphabet, header.matchLengthFrequencies, matchLengthTable_);
  buildValueTable(distanceAlphabet, header.distanceFrequencies, distanceTable_);
}

void EntropyBlockDecoder::decodeLiterals(const EntropyBlockHeader& header, std::string_view payload) {
  payload_.assign(payload.data(), payload.size());
  BackwardBitReader reader(payload_, payloadBitCount(header.literalPayloadBytes, header.literalPad));
  std::array<std::uint32_t, literalStateCount> states{};
  for (std::size_t index = 0; index < literalStateCount; ++index) states[index] = header.literalStates[index];
  const LiteralDecodeEntry* table = literalTable_.data();
  std::uint8_t* literal = literals_.data();
  for (std::uint32_t index = 0; index < header.literalCount; index += literalStateCount) {
    literal[index] = decodeLiteral(table, states[0], reader);
    literal[index + 1] = decodeLiteral(table, states[1], reader);
    literal[index + 2] = decodeLiteral(table, states[2], reader);
    literal[index + 3] = decodeLiteral(table, states[3], reader);
    if (reader.remaining() < 0) refuseStream("An LZFSE literal payload ends before its last literal.");
  }
  for (const auto state : states) {
    if (state >= literalAlphabet.stateCount) refuseStream("An LZFSE literal payload leads to a state no literal owns.");
  }
}

void EntropyBlockDecoder::decodeTriples(const EntropyBlockHeader& header, std::string_view payload,
                                        DecodeOutput& output) {
  payload_.assign(payload.data(), payload.size());
  BackwardBitReader reader(payload_, payloadBitCount(header.triplePayloadBytes, header.triplePad));
  std::uint32_t literalLengthState = header.literalLengthState;
  std::uint32_t matchLengthState = header.matchLengthState;
  std::uint32_t distanceState = header.distanceState;

  const std::uint8_t* literal = literals_.data();
  const std::uint8_t* const literalEnd = literal + header.literalCount;
  std::uint8_t* const out = output.begin();
  std::size_t position = output.position;
  const std::size_t blockEnd = position + header.outputSize;
  std::size_t previousDistance = 0;

  for (std::uint32_t triple = 0; triple < header.tripleCount; ++triple) {
    const std::uint32_t literalLength = decodeValue(literalLengthTable_.data(), literalLengthState, reader);
    const std::uint32_t matchLength = decodeValue(matchLengthTable_.data(), matchLengthState, reader);
    std::size_t distance = decodeValue(distanceTable_.data(), distanceState, reader);
    if (reader.remaining() < 0) refuseStream("An LZFSE triple payload ends before its last triple.");
    if (literalLength > static_cast<std::size_t>(literalEnd - literal)) {
      refuseStream("An LZFSE block uses more literals than it holds.");
    }
    if (std::uint64_t{literalLength} + matchLength > blockEnd - position) {
      refuseStream("An LZFSE block makes more bytes than its header declares.");
    }
    if (distance == 0) {
      distance = previousDistance;
    } else {
      previousDistance = distance;
    }

    copyOvershooting(out + position, literal, literalLength);
    literal += literalLength;
    position += literalLength;
    // Checked even without a match, as other decoders do.
    if (distance == 0 || distance > position)
      refuseStream("An LZFSE block copies from before the start of the output.");
    copyMatch(out + position, distance, matchLength);
    position += matchLength;
  }

  if (literalLengthState >= literalLengthAlphabet.stateCount || matchLengthState >= matchLengthAlphabet.stateCount ||
      distanceState >= distanceAlphabet.stateCount) {
    refuseStream("An LZFSE triple payload leads to a state no value owns.");
  }
  if (position != blockEnd) refuseStream("An LZFSE block makes fewer bytes than its header declares.");
  output.position = position;
}

}  // namespace tessaryn::lzfse
