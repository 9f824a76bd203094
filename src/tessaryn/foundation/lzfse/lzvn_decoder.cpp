#include "tessaryn/foundation/lzfse/lzvn_decoder.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/stream_error.hpp"

namespace tessaryn::lzfse {
namespace {

enum class Opcode : std::uint8_t {
  endOfPayload,      // 06, then seven zeros
  nothing,           // 0E, 16
  invalid,           // 1E, 26, 2E, 36, 3E, 70 to 7F, D0 to DF
  longLiterals,      // E0 n: L = n + 16
  shortLiterals,     // 1110llll
  longMatch,         // F0 n: M = n + 16, previous distance
  shortMatch,        // 1111mmmm, previous distance
  mediumDistance,    // 101llmmm w: M = 4m + (w & 3) + 3, D = w >> 2
  previousDistance,  // llmmm110
  largeDistance,     // llmmm111 w: D = w
  smallDistance,     // llmmmddd n: D = 256d + n
};

/// The opcode of a first byte, testing the rows of the opcode table from the top.
constexpr Opcode classify(unsigned byte) {
  if (byte == 0x06) return Opcode::endOfPayload;
  if (byte == 0x0E || byte == 0x16) return Opcode::nothing;
  if (byte == 0x1E || byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E) return Opcode::invalid;
  if ((byte >= 0x70 && byte <= 0x7F) || (byte >= 0xD0 && byte <= 0xDF)) return Opcode::invalid;
  if (byte == 0xE0) return Opcode::longLiterals;
  if ((byte & 0xF0) == 0xE0) return Opcode::shortLiterals;
  if (byte == 0xF0) return Opcode::longMatch;
  if ((byte & 0xF0) == 0xF0) return Opcode::shortMatch;
  if ((byte & 0xE0) == 0xA0) return Opcode::mediumDistance;
  if ((byte & 0x07) == 0x06) return Opcode::previousDistance;
  if ((byte & 0x07) == 0x07) return Opcode::largeDistance;
  return Opcode::smallDistance;
}

constexpr std::array<Opcode, 256> makeOpcodeTable() {
  std::array<Opcode, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) table[byte] = classify(byte);
  return table;
}

constexpr auto opcodeTable = makeOpcodeTable();

constexpr std::size_t endMarkerSize = 8;
/// Stands for "no distance given": the operation keeps the previous one.
constexpr std::size_t keepDistance = 0;

/// One operation: literals that follow its opcode bytes, then a match.
struct Operation {
  std::size_t opcodeBytes = 1;
  std::size_t literalLength = 0;
  std::size_t matchLength = 0;
  std::size_t distance = keepDistance;
};

/// The fields of an opcode that makes output; the payload holds all of its `opcodeSize` bytes.
Operation operationOf(Opcode opcode, const std::uint8_t* bytes) {
  const unsigned first = bytes[0];
  const unsigned literals = first >> 6;
  const unsigned matchField = first >> 3 & 7;
  switch (opcode) {
    case Opcode::longLiterals:
      return {2, std::size_t{bytes[1]} + 16, 0, keepDistance};
    case Opcode::shortLiterals:
      return {1, first & 0x0F, 0, keepDistance};
    case Opcode::longMatch:
      return {2, 0, std::size_t{bytes[1]} + 16, keepDistance};
    case Opcode::shortMatch:
      return {1, 0, first & 0x0F, keepDistance};
    case Opcode::mediumDistance: {
      const unsigned word = load16(bytes + 1);
      return {3, first >> 3 & 3, 4 * (first & 7) + (word & 3) + 3, word >> 2};
    }
    case Opcode::previousDistance:
      return {1, literals, matchField + 3, keepDistance};
    case Opcode::largeDistance:
      return {3, literals, matchField + 3, load16(bytes + 1)};
    case Opcode::smallDistance:
      return {2, literals, matchField + 3, 256 * std::size_t{first & 7} + bytes[1]};
    default:
      return {};
  }
}

std::size_t opcodeSize(Opcode opcode) {
  switch (opcode) {
    case Opcode::longLiterals:
    case Opcode::longMatch:
    case Opcode::smallDistance:
      return 2;
    case Opcode::mediumDistance:
    case Opcode::largeDistance:
      return 3;
    default:
      return 1;
  }
}

class LzvnDecoder {
 public:
  LzvnDecoder(std::string_view payload, std::uint32_t outputSize, DecodeOutput& output)
      : next_(reinterpret_cast<const std::uint8_t*>(payload.data())),
        end_(next_ + payload.size()),
        output_(output.begin()),
        position_(output.position),
        blockEnd_(output.position + outputSize) {}

  /// The output position after the payload.
  std::size_t run() {
    for (;;) {
      if (next_ == end_) refuseStream("An LZVN payload ends without its end marker.");
      const Opcode opcode = opcodeTable[*next_];
      if (opcode == Opcode::endOfPayload) break;
      if (opcode == Opcode::nothing) {
        ++next_;
        continue;
      }
      if (opcode == Opcode::invalid) refuseStream("An LZVN payload holds an invalid opcode.");
      if (static_cast<std::size_t>(end_ - next_) < opcodeSize(opcode)) {
        refuseStream("An LZVN payload ends inside an opcode.");
      }
      const Operation operation = operationOf(opcode, next_);
      next_ += operation.opcodeBytes;
      appendLiterals(operation.literalLength);
      if (operation.matchLength > 0) appendMatch(operation);
    }
    if (static_cast<std::size_t>(end_ - next_) < endMarkerSize) {
      refuseStream("An LZVN payload ends inside its end marker.");
    }
    if (position_ != blockEnd_) refuseStream("An LZVN block makes fewer bytes than its header declares.");
    return position_;
  }

 private:
  void appendLiterals(std::size_t length) {
    if (length == 0) return;
    if (static_cast<std::size_t>(end_ - next_) < length) refuseStream("An LZVN payload ends inside its literals.");
    requireRoom(length);
    std::memcpy(output_ + position_, next_, length);
    next_ += length;
    position_ += length;
  }

  void appendMatch(const Operation& operation) {
    if (operation.distance != keepDistance) distance_ = operation.distance;
    if (distance_ == 0 || distance_ > position_) {
      refuseStream("An LZVN payload copies from before the start of the output.");
    }
    requireRoom(operation.matchLength);
    copyMatch(output_ + position_, distance_, operation.matchLength);
    position_ += operation.matchLength;
  }

  void requireRoom(std::size_t length) const {
    if (length > blockEnd_ - position_) refuseStream("An LZVN block makes more bytes than its header declares.");
  }

  const std::uint8_t* next_;
  const std::uint8_t* const end_;
  std::uint8_t* const output_;
  std::size_t position_;
  const std::size_t blockEnd_;
  std::size_t distance_ = 0;
};

}  // namespace

void decodeLzvnPayload(std::string_view payload, std::uint32_t outputSize, DecodeOutput& output) {
  output.position = LzvnDecoder(payload, outputSize, output).run();
}

}  // namespace tessaryn::lzfse
