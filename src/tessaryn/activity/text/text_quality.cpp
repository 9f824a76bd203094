#include "tessaryn/activity/text/text_quality.hpp"

#include <span>
#include <vector>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/lines.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityTextQuality {
namespace {

constexpr std::string_view sentenceEndMarks[] = {".", "。", "!", "?", "！", "？"};
constexpr std::string_view extraProseMarks[] = {";", "{", "}"};

// A line's measures: its characters and its words.
struct LineShape {
  std::int64_t length = 0;
  std::size_t words = 0;

  explicit LineShape(std::string_view line)
      : length(static_cast<std::int64_t>(characterCount(line))), words(splitOnWhitespace(line).size()) {}
};

bool containsAny(std::string_view line, std::span<const std::string_view> marks) {
  for (const std::string_view mark : marks) {
    if (line.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

bool containsSentenceEnd(std::string_view line) { return containsAny(line, sentenceEndMarks); }

bool containsProseMark(std::string_view line) {
  return containsSentenceEnd(line) || containsAny(line, extraProseMarks);
}

bool endsWithSentenceEnd(std::string_view line) {
  const std::string_view last = characterSuffix(line, 1);
  for (const std::string_view mark : sentenceEndMarks) {
    if (last == mark) return true;
  }
  return false;
}

// Whether a line reads as body text: long unbroken runs (no-space scripts, code) or long prose,
// a long line with punctuation and words, or a medium line that ends like a sentence.
bool isBodyLike(std::string_view line, const LineShape& shape) {
  if (shape.length >= 100 && (shape.words <= 2 || shape.words >= 12)) return true;
  if (shape.length >= 80 && shape.words >= 8 && containsProseMark(line)) return true;
  return shape.length >= 45 && shape.words >= 8 && endsWithSentenceEnd(line);
}

// Lines this long may be wrapped prose even when none ends like a sentence.
constexpr std::int64_t wrappedLineLength = 40;
constexpr std::int64_t wrappedProseLength = 120;
constexpr std::size_t wrappedProseLines = 2;

}  // namespace

std::int64_t lineBodyLikeCharacters(std::string_view line) {
  const LineShape shape(line);
  return isBodyLike(line, shape) ? shape.length : 0;
}

std::int64_t bodyLikeCharacters(std::string_view text) {
  std::int64_t bodyLike = 0;
  std::int64_t longLength = 0;
  std::size_t longLines = 0;
  bool longLineHasSentenceEnd = false;
  for (const std::string_view line : splitLines(text)) {
    const LineShape shape(line);
    if (isBodyLike(line, shape)) bodyLike = saturatingAdd(bodyLike, shape.length);
    if (shape.length < wrappedLineLength) continue;
    longLength = saturatingAdd(longLength, shape.length);
    longLines += 1;
    longLineHasSentenceEnd = longLineHasSentenceEnd || containsSentenceEnd(line);
  }
  const bool wrappedProse = longLength > bodyLike && longLength >= wrappedProseLength &&
                            longLines >= wrappedProseLines && longLineHasSentenceEnd;
  return wrappedProse ? longLength : bodyLike;
}

bool isLabelLikeLine(std::string_view line) {
  const LineShape shape(line);
  if (shape.length > 70 || shape.words >= 9) return false;
  return !(shape.length >= 30 && shape.words >= 5 && endsWithSentenceEnd(line));
}

bool isLabelLikeText(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) return false;
  for (const std::string_view line : lines) {
    if (!isLabelLikeLine(line)) return false;
  }
  return true;
}

bool isNavigationHeavy(std::int64_t substantiveCharacters, std::int64_t navigationCharacters,
                       std::int64_t navigationBlocks) {
  constexpr std::int64_t mostBlocksOfALightCapture = 5;
  return substantiveCharacters < navigationCharacters && navigationBlocks > mostBlocksOfALightCapture;
}

}  // namespace tessaryn::ActivityTextQuality
