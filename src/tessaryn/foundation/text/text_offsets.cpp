#include "tessaryn/foundation/text/text_offsets.hpp"

#include <cstdint>

#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

/// One position counted in all three units at once.
struct Position {
  std::size_t bytes = 0;
  std::size_t codePoints = 0;
  std::size_t utf16 = 0;
};

enum class Unit : std::uint8_t { bytes, codePoints, utf16 };

std::size_t countIn(const Position& position, Unit unit) {
  switch (unit) {
    case Unit::bytes:
      return position.bytes;
    case Unit::codePoints:
      return position.codePoints;
    case Unit::utf16:
      return position.utf16;
  }
  return 0;
}

/// Walks the code points up to the one that starts at `offset` counted in `unit`. Nothing when the
/// walk steps over that offset or the text ends before it.
std::optional<Position> positionAt(std::string_view text, Unit unit, std::size_t offset) {
  Position position;
  while (countIn(position, unit) < offset) {
    if (position.bytes >= text.size()) return std::nullopt;
    const DecodedCodePoint decoded = decodeCodePoint(text, position.bytes);
    position.bytes += decoded.length;
    position.codePoints += 1;
    position.utf16 += decoded.value >= 0x10000 ? 2 : 1;
  }
  if (countIn(position, unit) != offset) return std::nullopt;
  return position;
}

std::optional<std::size_t> convert(std::string_view text, Unit from, std::size_t offset, Unit to) {
  const auto position = positionAt(text, from, offset);
  if (!position) return std::nullopt;
  return countIn(*position, to);
}

}  // namespace

std::optional<std::size_t> byteOffsetFromUtf16(std::string_view text, std::size_t utf16Offset) {
  return convert(text, Unit::utf16, utf16Offset, Unit::bytes);
}

std::optional<std::size_t> byteOffsetFromCodePoints(std::string_view text, std::size_t codePointOffset) {
  return convert(text, Unit::codePoints, codePointOffset, Unit::bytes);
}

std::optional<std::size_t> utf16OffsetFromBytes(std::string_view text, std::size_t byteOffset) {
  return convert(text, Unit::bytes, byteOffset, Unit::utf16);
}

std::optional<std::size_t> utf16OffsetFromCodePoints(std::string_view text, std::size_t codePointOffset) {
  return convert(text, Unit::codePoints, codePointOffset, Unit::utf16);
}

std::optional<std::size_t> codePointOffsetFromBytes(std::string_view text, std::size_t byteOffset) {
  return convert(text, Unit::bytes, byteOffset, Unit::codePoints);
}

std::optional<std::size_t> codePointOffsetFromUtf16(std::string_view text, std::size_t utf16Offset) {
  return convert(text, Unit::utf16, utf16Offset, Unit::codePoints);
}

}  // namespace tessaryn
