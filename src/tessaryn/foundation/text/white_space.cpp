#include "tessaryn/foundation/text/white_space.hpp"

#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {
namespace {

using CodePointTest = bool (*)(char32_t);

bool isSpaceNotNewline(char32_t codePoint) { return isWhitespace(codePoint) && !isNewline(codePoint); }

std::string_view trimmedWhile(std::string_view text, CodePointTest isTrimmed) {
  std::size_t start = 0;
  while (start < text.size()) {
    const DecodedCodePoint decoded = decodeCodePoint(text, start);
    if (!isTrimmed(decoded.value)) break;
    start += decoded.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    const DecodedCodePoint decoded = decodeCodePointBefore(text, end);
    if (!isTrimmed(decoded.value)) break;
    end -= decoded.length;
  }
  return text.substr(start, end - start);
}

}  // namespace

std::string_view trimmed(std::string_view text) { return trimmedWhile(text, isWhitespace); }

std::string_view trimmedKeepingNewlines(std::string_view text) { return trimmedWhile(text, isSpaceNotNewline); }

bool isBlank(std::string_view text) { return trimmed(text).empty(); }

std::string collapsedWhitespace(std::string_view text) {
  std::string collapsed;
  collapsed.reserve(text.size());
  for (const std::string_view word : splitOnWhitespace(text)) {
    if (!collapsed.empty()) collapsed.push_back(' ');
    collapsed.append(word);
  }
  return collapsed;
}

}  // namespace tessaryn
