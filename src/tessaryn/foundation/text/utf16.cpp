#include "tessaryn/foundation/text/utf16.hpp"

#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

constexpr char32_t firstSupplementary = 0x10000;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      ++offset;
      ++units;
      continue;
    }
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    offset += decoded.length;
    units += decoded.value >= firstSupplementary ? 2 : 1;
  }
  return units;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (const char32_t codePoint : CodePoints(text)) {
    if (codePoint < firstSupplementary) {
      units.push_back(static_cast<char16_t>(codePoint));
    } else {
      const char32_t above = codePoint - firstSupplementary;
      units.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
    }
  }
  return units;
}

std::string fromUtf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (std::size_t index = 0; index < units.size(); ++index) {
    const char16_t unit = units[index];
    const bool startsPair = isHighSurrogate(unit) && index + 1 < units.size() && isLowSurrogate(units[index + 1]);
    if (startsPair) {
      const char32_t high = unit - 0xD800;
      const char32_t low = units[++index] - 0xDC00;
      appendUtf8(text, firstSupplementary + (high << 10 | low));
    } else {
      appendUtf8(text, unit);  // A lone surrogate turns into U+FFFD here.
    }
  }
  return text;
}

}  // namespace tessaryn
