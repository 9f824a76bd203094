#include "tessaryn/library/model/unicode_escape_repair.hpp"

#include <optional>

namespace tessaryn {
namespace {

constexpr std::size_t escapeLength = 6;  // a backslash, "u" and four hexadecimal digits
constexpr std::string_view replacementEscape = "\\ufffd";

bool isHighSurrogate(unsigned value) { return value >= 0xD800 && value <= 0xDBFF; }
bool isLowSurrogate(unsigned value) { return value >= 0xDC00 && value <= 0xDFFF; }

std::optional<unsigned> hexDigit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return std::nullopt;
}

/// The value of the "\uXXXX" escape that starts at `position`, or nothing when none starts there.
std::optional<unsigned> escapeAt(std::string_view json, std::size_t position) {
  if (json.size() - position < escapeLength) return std::nullopt;
  if (json[position] != '\\' || json[position + 1] != 'u') return std::nullopt;
  unsigned value = 0;
  for (std::size_t index = position + 2; index < position + escapeLength; ++index) {
    const auto digit = hexDigit(json[index]);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  return value;
}

}  // namespace

UnicodeEscapeRepair replacingInvalidUnicodeEscapes(std::string_view json) {
  UnicodeEscapeRepair repair;
  repair.bytes.reserve(json.size());
  std::size_t position = 0;
  while (position < json.size()) {
    const auto value = escapeAt(json, position);
    if (!value) {
      // A backslash takes the byte after it along, so an escaped backslash never starts an escape.
      const std::size_t length = json[position] == '\\' && position + 1 < json.size() ? 2 : 1;
      repair.bytes.append(json.substr(position, length));
      position += length;
      continue;
    }
    if (!isHighSurrogate(*value) && !isLowSurrogate(*value)) {
      repair.bytes.append(json.substr(position, escapeLength));
      position += escapeLength;
      continue;
    }
    if (isHighSurrogate(*value)) {
      const auto next = escapeAt(json, position + escapeLength);
      if (next && isLowSurrogate(*next)) {
        repair.bytes.append(json.substr(position, 2 * escapeLength));
        position += 2 * escapeLength;
        continue;
      }
    }
    repair.bytes.append(replacementEscape);
    ++repair.replacements;
    position += escapeLength;
  }
  return repair;
}

}  // namespace tessaryn
