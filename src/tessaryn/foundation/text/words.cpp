#include "tessaryn/foundation/text/words.hpp"

#include <utility>

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/split_pieces.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

bool isWhitespaceCharacter(std::string_view character) { return isWhitespace(decodeCodePoint(character, 0).value); }

}  // namespace

std::vector<std::string_view> splitOnWhitespace(std::string_view text, std::size_t maxSplits, EmptyPieces empty) {
  SplitPieces pieces(text, maxSplits, empty);
  for (auto character = Characters(text).begin(); character != std::default_sentinel && pieces.wantsMore();
       ++character) {
    if (!isWhitespaceCharacter(*character)) continue;
    pieces.separator(character.offset(), character.offset() + (*character).size());
  }
  return std::move(pieces).finish();
}

std::vector<std::string_view> wordsOf(std::string_view text, bool (*isWordCodePoint)(char32_t)) {
  std::vector<std::string_view> words;
  std::optional<std::size_t> wordStart;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    const bool inWord = isWordCodePoint(decoded.value);
    if (inWord && !wordStart) wordStart = offset;
    if (!inWord && wordStart) {
      words.push_back(text.substr(*wordStart, offset - *wordStart));
      wordStart.reset();
    }
    offset += decoded.length;
  }
  if (wordStart) words.push_back(text.substr(*wordStart));
  return words;
}

std::optional<std::size_t> lastWhitespaceCharacter(std::string_view text) {
  std::optional<std::size_t> last;
  for (auto character = Characters(text).begin(); character != std::default_sentinel; ++character) {
    if (isWhitespaceCharacter(*character)) last = character.offset();
  }
  return last;
}

}  // namespace tessaryn
