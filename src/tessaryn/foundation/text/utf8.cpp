#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

/// How a lead byte continues: the number of bytes of its sequence and the range that its second
/// byte must lie in, which is what rules out overlong forms, surrogates and values past U+10FFFF.
struct SequenceShape {
  std::size_t length;
  unsigned char secondLow;
  unsigned char secondHigh;
};

constexpr SequenceShape notALead{0, 0, 0};

SequenceShape shapeOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return notALead;
}

char32_t payloadOfLead(unsigned char lead, std::size_t length) {
  static constexpr unsigned char masks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  return lead & masks[length];
}

constexpr DecodedCodePoint illFormed(std::size_t length) { return {replacementCharacter, length, false}; }

}  // namespace

DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1};
  const SequenceShape shape = shapeOf(lead);
  const std::size_t available = text.size() - offset;
  if (shape.length == 0 || available < 2) return illFormed(1);
  const auto second = static_cast<unsigned char>(text[offset + 1]);
  if (second < shape.secondLow || second > shape.secondHigh) return illFormed(1);

  char32_t value = payloadOfLead(lead, shape.length) << 6 | (second & 0x3F);
  for (std::size_t index = 2; index < shape.length; ++index) {
    if (index >= available) return illFormed(index);
    const auto next = static_cast<unsigned char>(text[offset + index]);
    if (!isContinuation(next)) return illFormed(index);
    value = value << 6 | (next & 0x3F);
  }
  return {value, shape.length};
}

DecodedCodePoint decodeCodePointBefore(std::string_view text, std::size_t offset) {
  // Step back over at most three continuation bytes to a possible start, then read forwards: when
  // that sequence does not end exactly at `offset`, the last byte stands alone.
  std::size_t start = offset - 1;
  while (start > 0 && offset - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) --start;
  const DecodedCodePoint decoded = decodeCodePoint(text, start);
  if (start + decoded.length == offset) return decoded;
  return illFormed(1);
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const DecodedCodePoint decoded = decodeCodePoint(bytes, offset);
    if (!decoded.wellFormed) return false;
    offset += decoded.length;
  }
  return true;
}

std::string repairUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string repaired;
  repaired.reserve(bytes.size() + 8);
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const DecodedCodePoint decoded = decodeCodePoint(bytes, offset);
    appendUtf8(repaired, decoded.value);
    offset += decoded.length;
  }
  return repaired;
}

std::string escapingInvalidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  static constexpr std::string_view hexDigits = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(bytes.size() + 16);
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const DecodedCodePoint decoded = decodeCodePoint(bytes, offset);
    if (decoded.wellFormed) {
      escaped.append(bytes.substr(offset, decoded.length));
    } else {
      for (const char byte : bytes.substr(offset, decoded.length)) {
        const auto value = static_cast<unsigned char>(byte);
        escaped += "\\x";
        escaped += hexDigits[value >> 4];
        escaped += hexDigits[value & 0x0F];
      }
    }
    offset += decoded.length;
  }
  return escaped;
}

void appendUtf8(std::string& text, char32_t codePoint) {
  const bool isSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (isSurrogate || codePoint > 0x10FFFF) codePoint = replacementCharacter;
  if (codePoint < 0x80) {
    text.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    text.push_back(static_cast<char>(0xC0 | codePoint >> 6));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | codePoint >> 12));
    text.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xF0 | codePoint >> 18));
    text.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const bool isAscii = static_cast<unsigned char>(text[offset]) < 0x80;
    offset += isAscii ? 1 : decodeCodePoint(text, offset).length;
    ++count;
  }
  return count;
}

}  // namespace tessaryn
