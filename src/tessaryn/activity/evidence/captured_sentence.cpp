#include "tessaryn/activity/evidence/captured_sentence.hpp"

#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityFactualChecks {
namespace {

bool holdsLineBreak(std::string_view text) {
  for (const char32_t c : CodePoints(text)) {
    if (isNewline(c)) return true;
  }
  return false;
}

// The line of `text` around the bytes [begin, end), which hold no line break. Sentences never run
// across a line break, so the line alone gives the same sentences as the whole text.
ByteRange lineAround(std::string_view text, std::size_t begin, std::size_t end) {
  ByteRange line{0, text.size()};
  for (std::size_t offset = 0; offset < text.size();) {
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    if (isNewline(decoded.value)) {
      if (offset < begin) {
        line.begin = offset + decoded.length;
      } else if (offset >= end) {
        line.end = offset;
        break;
      }
    }
    offset += decoded.length;
  }
  return line;
}

std::optional<std::string_view> enclosingSentence(std::string_view line, std::size_t begin, std::size_t end) {
  std::optional<std::string_view> found;
  forEachSentence(line, [&](std::size_t start, std::size_t stop) {
    if (!found && start <= begin && stop >= end) found = trimmed(line.substr(start, stop - start));
  });
  return found;
}

bool startsInLowerCase(std::string_view sentence) {
  for (const char32_t c : CodePoints(sentence)) {
    if (isLetter(c)) return isLowercase(c);
  }
  return false;
}

bool isAcceptable(std::string_view sentence, std::string_view sourceText, bool limitedOrOCR) {
  if (sentence.empty() || hasMoreCharactersThan(sentence, maximumCapturedSentenceCharacters)) return false;
  if (sourceText.find(sentence) == std::string_view::npos) return false;
  if (limitedOrOCR && (startsInLowerCase(sentence) || sentence.ends_with('?'))) return false;
  return true;
}

}  // namespace

std::optional<std::string> capturedSentence(std::string_view quote, std::string_view evidenceText,
                                            std::string_view sourceText, bool limitedOrOCR) {
  if (quote.empty() || holdsLineBreak(quote)) return std::nullopt;
  for (std::size_t at = evidenceText.find(quote); at != std::string_view::npos; at = evidenceText.find(quote, at + 1)) {
    const std::size_t end = at + quote.size();
    const ByteRange line = lineAround(evidenceText, at, end);
    const std::string_view lineText = evidenceText.substr(line.begin, line.size());
    const auto sentence = enclosingSentence(lineText, at - line.begin, end - line.begin);
    if (sentence && isAcceptable(*sentence, sourceText, limitedOrOCR)) return std::string(*sentence);
  }
  return std::nullopt;
}

}  // namespace tessaryn::ActivityFactualChecks
