#include "tessaryn/activity/text/sentences.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityFactualChecks {
namespace {

// Words that end in "." without ending a sentence, lower-cased and without their last ".".
constexpr auto abbreviations = std::to_array<std::string_view>({
    "mr",
    "mrs",
    "ms",
    "dr",
    "prof",
    "st",
    "vs",
    "e.g",
    "i.e",
    "cf",
    "approx",
    "fig",
});

bool isHalfWidthTerminator(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }
bool isFullWidthTerminator(char32_t c) { return c == U'。' || c == U'！' || c == U'？'; }
bool isTerminator(char32_t c) { return isHalfWidthTerminator(c) || isFullWidthTerminator(c); }

bool isOpeningBracket(char32_t c) {
  return c == U'(' || c == U'[' || c == U'{' || c == U'「' || c == U'『' || c == U'（';
}
bool isClosingBracket(char32_t c) {
  return c == U')' || c == U']' || c == U'}' || c == U'」' || c == U'』' || c == U'）';
}
bool isCloser(char32_t c) { return isClosingBracket(c) || c == U'"' || c == U'\'' || c == U'”' || c == U'’'; }

// What is open at the current position. A straight double quote toggles; a straight single quote
// opens only at the start of a word and otherwise is an apostrophe, as is a lone U+2019.
class OpenMarks {
 public:
  bool anyOpen() const { return brackets_ > 0 || curlyDouble_ > 0 || straightDouble_ || single_; }

  void reset() { *this = OpenMarks(); }

  void opening(char32_t c, char32_t previous) {
    if (isOpeningBracket(c)) brackets_ += 1;
    if (c == U'“') curlyDouble_ += 1;
    if (c == U'‘' || (c == U'\'' && startsWord(previous))) single_ = true;
  }

  /// `next` is the code point after `c`, 0 at the end of the text.
  void closing(char32_t c, char32_t next) {
    if (isClosingBracket(c) && brackets_ > 0) brackets_ -= 1;
    if (c == U'”' && curlyDouble_ > 0) curlyDouble_ -= 1;
    if ((c == U'’' || c == U'\'') && single_ && !isAlphanumeric(next)) single_ = false;
  }

  void straightDouble() { straightDouble_ = !straightDouble_; }

  void closeStraightDouble() { straightDouble_ = false; }

 private:
  static bool startsWord(char32_t previous) {
    return previous == 0 || isWhitespace(previous) || isOpeningBracket(previous) || previous == U'"' ||
           previous == U'“';
  }

  int brackets_ = 0;
  int curlyDouble_ = 0;
  bool straightDouble_ = false;
  bool single_ = false;
};

class SentenceScanner {
 public:
  SentenceScanner(std::string_view text, const std::function<void(std::size_t, std::size_t)>& visit)
      : text_(text), visit_(visit) {}

  void run() {
    while (offset_ < text_.size()) {
      const DecodedCodePoint current = decodeCodePoint(text_, offset_);
      if (isNewline(current.value)) {
        endSentenceAt(offset_);
        offset_ += current.length;
        start_ = offset_;
        marks_.reset();
      } else if (isTerminator(current.value)) {
        terminator(current);
      } else {
        mark(current.value);
        previous_ = current.value;
        offset_ += current.length;
      }
    }
    endSentenceAt(text_.size());
  }

 private:
  char32_t codePointAt(std::size_t offset) const {
    return offset < text_.size() ? decodeCodePoint(text_, offset).value : 0;
  }

  void mark(char32_t c) {
    if (c == U'"') {
      marks_.straightDouble();
      return;
    }
    marks_.opening(c, previous_);
    if (isCloser(c)) marks_.closing(c, codePointAt(offset_ + decodeCodePoint(text_, offset_).length));
  }

  // Takes the terminator and the closers after it, then ends the sentence there if it may end.
  void terminator(const DecodedCodePoint& current) {
    const std::size_t terminatorOffset = offset_;
    offset_ += current.length;
    while (offset_ < text_.size()) {
      const DecodedCodePoint closer = decodeCodePoint(text_, offset_);
      if (!isCloser(closer.value)) break;
      if (closer.value == U'"') {
        marks_.closeStraightDouble();
      } else {
        marks_.closing(closer.value, codePointAt(offset_ + closer.length));
      }
      offset_ += closer.length;
    }
    previous_ = decodeCodePointBefore(text_, offset_).value;
    if (mayEndAfter(current.value, terminatorOffset)) endSentenceAt(offset_);
  }

  bool mayEndAfter(char32_t terminator, std::size_t terminatorOffset) const {
    if (marks_.anyOpen()) return false;
    if (isFullWidthTerminator(terminator)) return true;
    const bool followedBySpace = offset_ == text_.size() || isWhitespace(codePointAt(offset_));
    return followedBySpace && !(terminator == U'.' && followsAbbreviation(terminatorOffset));
  }

  bool followsAbbreviation(std::size_t dotOffset) const {
    std::size_t wordStart = dotOffset;
    while (wordStart > start_) {
      const DecodedCodePoint before = decodeCodePointBefore(text_, wordStart);
      if (isWhitespace(before.value) || isOpeningBracket(before.value) || before.value == U'"' ||
          before.value == U'“' || before.value == U'‘' || before.value == U'\'') {
        break;
      }
      wordStart -= before.length;
    }
    const std::string word = lowercased(text_.substr(wordStart, dotOffset - wordStart));
    return std::find(abbreviations.begin(), abbreviations.end(), word) != abbreviations.end();
  }

  void endSentenceAt(std::size_t end) {
    if (end > start_ && !isBlank(text_.substr(start_, end - start_))) visit_(start_, end);
    start_ = end;
  }

  std::string_view text_;
  const std::function<void(std::size_t, std::size_t)>& visit_;
  std::size_t offset_ = 0;
  std::size_t start_ = 0;
  char32_t previous_ = 0;
  OpenMarks marks_;
};

}  // namespace

void forEachSentence(std::string_view text, const std::function<void(std::size_t start, std::size_t end)>& visit) {
  SentenceScanner(text, visit).run();
}

std::vector<ByteRange> sentenceRanges(std::string_view text) {
  std::vector<ByteRange> ranges;
  forEachSentence(text, [&](std::size_t start, std::size_t end) { ranges.push_back({start, end}); });
  return ranges;
}

std::vector<std::string_view> sentences(std::string_view text) {
  std::vector<std::string_view> found;
  forEachSentence(
      text, [&](std::size_t start, std::size_t end) { found.push_back(trimmed(text.substr(start, end - start))); });
  return found;
}

}  // namespace tessaryn::ActivityFactualChecks
