#include "tessaryn/library/notes/yaml_scalar.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::YamlScalar {
namespace {

// Plain words that YAML 1.1 resolves to booleans or null rather than to text.
constexpr std::array<std::string_view, 25> nonTextWords = {
    "y",     "Y",     "yes",   "Yes", "YES", "n",  "N",   "no",  "No",  "NO",   "true", "True", "TRUE",
    "false", "False", "FALSE", "on",  "On",  "ON", "off", "Off", "OFF", "null", "Null", "NULL"};

// Characters that a YAML stream may not hold as they are, and U+0085, which a double-quoted scalar
// folds into a space.
bool needsCodeEscape(char32_t character) {
  if (character == '\t' || character == '\n' || character == '\r') return false;
  if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) return true;
  return character == 0xFFFE || character == 0xFFFF;
}

void appendEscaped(std::string& out, char32_t character, std::string_view original) {
  switch (character) {
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += "\\\"";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (needsCodeEscape(character)) {
    out += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(character));
  } else {
    out += original;
  }
}

bool isPlainPunctuation(char32_t character) {
  return character == ' ' || character == '.' || character == '-' || character == '\'' || character == '(' ||
         character == ')';
}

bool standsPlain(std::string_view text) {
  if (text.empty() || !isLetter(decodeCodePoint(text, 0).value)) return false;
  for (const char32_t character : CodePoints(text)) {
    if (!isAlphanumeric(character) && !isPlainPunctuation(character)) return false;
  }
  // Spaces at either end would be lost when the plain scalar is read.
  if (text.back() == ' ') return false;
  return std::find(nonTextWords.begin(), nonTextWords.end(), text) == nonTextWords.end();
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (auto position = CodePoints(text).begin(); position != std::default_sentinel; ++position) {
    const auto decoded = decodeCodePoint(text, position.offset());
    appendEscaped(out, decoded.value, text.substr(position.offset(), decoded.length));
  }
  out += '"';
  return out;
}

std::string plainOrQuoted(std::string_view text) { return standsPlain(text) ? std::string(text) : quoted(text); }

}  // namespace tessaryn::YamlScalar
