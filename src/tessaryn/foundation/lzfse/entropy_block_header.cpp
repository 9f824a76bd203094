#include "tessaryn/foundation/lzfse/entropy_block_header.hpp"

#include <cstddef>
#include <span>
#include <vector>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/entropy_tables.hpp"
#include "tessaryn/foundation/lzfse/frequency_code.hpp"
#include "tessaryn/foundation/lzfse/stream_error.hpp"

namespace tessaryn::lzfse {
namespace {

// Where the fields of the packed layout sit: the output size after the magic, then three words.
constexpr std::size_t packedOutputSizeOffset = 4;
constexpr std::size_t packedWordOffset = 8;

// Where the fields of the plain layout sit.
constexpr std::size_t plainOutputSizeOffset = 4;
constexpr std::size_t plainTotalPayloadOffset = 8;
constexpr std::size_t plainLiteralCountOffset = 12;
constexpr std::size_t plainTripleCountOffset = 16;
constexpr std::size_t plainLiteralPayloadOffset = 20;
constexpr std::size_t plainTriplePayloadOffset = 24;
constexpr std::size_t plainLiteralPadOffset = 28;
constexpr std::size_t plainLiteralStatesOffset = 32;
constexpr std::size_t plainTriplePadOffset = 40;
constexpr std::size_t plainValueStatesOffset = 44;
constexpr std::size_t plainFrequenciesOffset = 50;

/// A bit field of a packed header word.
struct Field {
  unsigned word;
  unsigned shift;
  unsigned width;
};

constexpr Field literalCountField{0, 0, 20};
constexpr Field literalPayloadField{0, 20, 20};
constexpr Field tripleCountField{0, 40, 20};
constexpr Field literalPadField{0, 60, 3};
constexpr Field literalStateFields[literalStateCount] = {{1, 0, 10}, {1, 10, 10}, {1, 20, 10}, {1, 30, 10}};
constexpr Field triplePayloadField{1, 40, 20};
constexpr Field triplePadField{1, 60, 3};
constexpr Field headerSizeField{2, 0, 32};
constexpr Field literalLengthStateField{2, 32, 10};
constexpr Field matchLengthStateField{2, 42, 10};
constexpr Field distanceStateField{2, 52, 10};

using PackedWords = std::array<std::uint64_t, 3>;

PackedWords readWords(std::string_view block) {
  PackedWords words{};
  for (std::size_t index = 0; index < words.size(); ++index) {
    words[index] = load64(block.data() + packedWordOffset + 8 * index);
  }
  return words;
}

std::uint32_t get(const PackedWords& words, Field field) {
  return static_cast<std::uint32_t>(words[field.word] >> field.shift & ((std::uint64_t{1} << field.width) - 1));
}

void put(PackedWords& words, Field field, std::uint64_t value) { words[field.word] |= value << field.shift; }

/// The frequencies in stored order, as one run of 360 that the two layouts read and write.
std::array<std::span<std::uint16_t>, 4> frequencyTables(EntropyBlockHeader& header) {
  return {header.literalLengthFrequencies, header.matchLengthFrequencies, header.distanceFrequencies,
          header.literalFrequencies};
}

std::array<std::span<const std::uint16_t>, 4> frequencyTables(const EntropyBlockHeader& header) {
  return {header.literalLengthFrequencies, header.matchLengthFrequencies, header.distanceFrequencies,
          header.literalFrequencies};
}

/// Reads codes from the lowest bit of each byte up.
class FrequencyReader {
 public:
  explicit FrequencyReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint16_t next() {
    while (heldWidth_ <= widestFrequencyCode && position_ < bytes_.size()) {
      held_ |= std::uint64_t{static_cast<unsigned char>(bytes_[position_++])} << heldWidth_;
      heldWidth_ += 8;
    }
    const auto decoded = decodeFrequency(static_cast<std::uint32_t>(held_));
    if (decoded.width > heldWidth_) refuseStream("An LZFSE block header ends inside its frequency table.");
    held_ >>= decoded.width;
    heldWidth_ -= decoded.width;
    return static_cast<std::uint16_t>(decoded.value);
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
  std::uint64_t held_ = 0;
  unsigned heldWidth_ = 0;
};

/// Appends codes from the lowest bit of each byte up.
class FrequencyWriter {
 public:
  void append(std::uint32_t frequency) {
    const auto code = encodeFrequency(frequency);
    held_ |= std::uint64_t{code.bits} << heldWidth_;
    heldWidth_ += code.width;
    for (; heldWidth_ >= 8; heldWidth_ -= 8, held_ >>= 8) bytes_.push_back(static_cast<char>(held_ & 0xFF));
  }

  std::string finish() && {
    if (heldWidth_ > 0) bytes_.push_back(static_cast<char>(held_ & 0xFF));
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  std::uint64_t held_ = 0;
  unsigned heldWidth_ = 0;
};

std::uint32_t padFromPlain(std::int32_t plainPad) {
  // The plain layout stores minus the unused bits; the packed one 7 minus them.
  if (plainPad < -7 || plainPad > 0) refuseStream("An LZFSE block header has an invalid payload pad.");
  return static_cast<std::uint32_t>(plainPad + 7);
}

void requireStateBelow(std::uint32_t state, std::uint32_t stateCount) {
  if (state >= stateCount) refuseStream("An LZFSE block header has a state outside its table.");
}

void requireTableFits(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount) {
  if (frequencySum(frequencies) > stateCount) {
    refuseStream("An LZFSE block header has frequencies that overfill their table.");
  }
}

}  // namespace

EntropyBlockExtent readPackedExtent(std::string_view block) {
  const auto words = readWords(block);
  return {load32(block.data() + packedOutputSizeOffset), get(words, headerSizeField),
          std::uint64_t{get(words, literalPayloadField)} + get(words, triplePayloadField),
          get(words, literalCountField), get(words, tripleCountField)};
}

EntropyBlockExtent readPlainExtent(std::string_view block) {
  const char* bytes = block.data();
  const std::uint64_t literalPayload = load32(bytes + plainLiteralPayloadOffset);
  const std::uint64_t triplePayload = load32(bytes + plainTriplePayloadOffset);
  if (load32(bytes + plainTotalPayloadOffset) != literalPayload + triplePayload) {
    refuseStream("An LZFSE block header has payload sizes that do not add up.");
  }
  return {load32(bytes + plainOutputSizeOffset), plainHeaderSize, literalPayload + triplePayload,
          load32(bytes + plainLiteralCountOffset), load32(bytes + plainTripleCountOffset)};
}

EntropyBlockHeader readPackedHeader(std::string_view header) {
  const auto words = readWords(header);
  EntropyBlockHeader result;
  result.outputSize = load32(header.data() + packedOutputSizeOffset);
  result.literalCount = get(words, literalCountField);
  result.literalPayloadBytes = get(words, literalPayloadField);
  result.tripleCount = get(words, tripleCountField);
  result.literalPad = get(words, literalPadField);
  for (std::size_t index = 0; index < literalStateCount; ++index) {
    result.literalStates[index] = static_cast<std::uint16_t>(get(words, literalStateFields[index]));
  }
  result.triplePayloadBytes = get(words, triplePayloadField);
  result.triplePad = get(words, triplePadField);
  result.literalLengthState = static_cast<std::uint16_t>(get(words, literalLengthStateField));
  result.matchLengthState = static_cast<std::uint16_t>(get(words, matchLengthStateField));
  result.distanceState = static_cast<std::uint16_t>(get(words, distanceStateField));
  FrequencyReader reader(header.substr(packedFixedHeaderSize));
  for (auto table : frequencyTables(result)) {
    for (auto& frequency : table) frequency = reader.next();
  }
  return result;
}

EntropyBlockHeader readPlainHeader(std::string_view header) {
  const char* bytes = header.data();
  EntropyBlockHeader result;
  result.outputSize = load32(bytes + plainOutputSizeOffset);
  result.literalCount = load32(bytes + plainLiteralCountOffset);
  result.tripleCount = load32(bytes + plainTripleCountOffset);
  result.literalPayloadBytes = load32(bytes + plainLiteralPayloadOffset);
  result.triplePayloadBytes = load32(bytes + plainTriplePayloadOffset);
  result.literalPad = padFromPlain(static_cast<std::int32_t>(load32(bytes + plainLiteralPadOffset)));
  for (std::size_t index = 0; index < literalStateCount; ++index) {
    result.literalStates[index] = load16(bytes + plainLiteralStatesOffset + 2 * index);
  }
  result.triplePad = padFromPlain(static_cast<std::int32_t>(load32(bytes + plainTriplePadOffset)));
  result.literalLengthState = load16(bytes + plainValueStatesOffset);
  result.matchLengthState = load16(bytes + plainValueStatesOffset + 2);
  result.distanceState = load16(bytes + plainValueStatesOffset + 4);
  std::size_t offset = plainFrequenciesOffset;
  for (auto table : frequencyTables(result)) {
    for (auto& frequency : table) {
      frequency = load16(bytes + offset);
      offset += 2;
    }
  }
  return result;
}

std::int64_t payloadBitCount(std::uint32_t payloadBytes, std::uint32_t pad) {
  return 8 * std::int64_t{payloadBytes} - (7 - std::int64_t{pad});
}

void checkEntropyBlockHeader(const EntropyBlockHeader& header) {
  if (header.literalCount > maxLiteralsPerBlock || header.literalCount % literalStateCount != 0) {
    refuseStream("An LZFSE block header has an invalid literal count.");
  }
  if (header.tripleCount > maxTriplesPerBlock) refuseStream("An LZFSE block header has too many triples.");
  if (header.literalPad > 7 || header.triplePad > 7 ||
      payloadBitCount(header.literalPayloadBytes, header.literalPad) < 0 ||
      payloadBitCount(header.triplePayloadBytes, header.triplePad) < 0) {
    refuseStream("An LZFSE block header has an invalid payload pad.");
  }
  for (const auto state : header.literalStates) requireStateBelow(state, literalAlphabet.stateCount);
  requireStateBelow(header.literalLengthState, literalLengthAlphabet.stateCount);
  requireStateBelow(header.matchLengthState, matchLengthAlphabet.stateCount);
  requireStateBelow(header.distanceState, distanceAlphabet.stateCount);
  requireTableFits(header.literalLengthFrequencies, literalLengthAlphabet.stateCount);
  requireTableFits(header.matchLengthFrequencies, matchLengthAlphabet.stateCount);
  requireTableFits(header.distanceFrequencies, distanceAlphabet.stateCount);
  requireTableFits(header.literalFrequencies, literalAlphabet.stateCount);
}

std::string writePackedHeader(const EntropyBlockHeader& header) {
  FrequencyWriter frequencies;
  for (const auto table : frequencyTables(header)) {
    for (const auto frequency : table) frequencies.append(frequency);
  }
  const std::string codes = std::move(frequencies).finish();

  PackedWords words{};
  put(words, literalCountField, header.literalCount);
  put(words, literalPayloadField, header.literalPayloadBytes);
  put(words, tripleCountField, header.tripleCount);
  put(words, literalPadField, header.literalPad);
  for (std::size_t index = 0; index < literalStateCount; ++index) {
    put(words, literalStateFields[index], header.literalStates[index]);
  }
  put(words, triplePayloadField, header.triplePayloadBytes);
  put(words, triplePadField, header.triplePad);
  put(words, headerSizeField, packedFixedHeaderSize + codes.size());
  put(words, literalLengthStateField, header.literalLengthState);
  put(words, matchLengthStateField, header.matchLengthState);
  put(words, distanceStateField, header.distanceState);

  std::string bytes(packedFixedHeaderSize, '\0');
  storeLittle(bytes.data(), packedEntropyMagic);
  storeLittle(bytes.data() + packedOutputSizeOffset, header.outputSize);
  for (std::size_t index = 0; index < words.size(); ++index) {
    storeLittle(bytes.data() + packedWordOffset + 8 * index, words[index]);
  }
  return bytes + codes;
}

}  // namespace tessaryn::lzfse
