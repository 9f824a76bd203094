#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {
namespace {

struct TrimCase {
  std::string text;
  std::string trimmed;                 // White space and line breaks removed.
  std::string trimmedKeepingNewlines;  // White space removed up to the first line break.
};

TEST(WhiteSpace, TrimsByTheUnicodeProperty) {
  const std::vector<TrimCase> cases = {
      {"", "", ""},
      {"  hello \n", "hello", "hello \n"},
      {"\t\r\n", "", "\r\n"},
      {" \t a b \t ", "a b", "a b"},
      {"\xC2\xA0\xE3\x80\x80text\xE2\x80\xA9", "text", "text\xE2\x80\xA9"},  // No-break and ideographic spaces, PS.
      {"\xC2\x85"
       "a\x0B",
       "a",
       "\xC2\x85"
       "a\x0B"},  // NEL and vertical tab are line breaks.
      {"\xE2\x80\x8B"
       "x\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "x\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "x\xE2\x80\x8B"},  // ZWSP is not.
      {"\xE1\xA0\x8E"
       "x",
       "\xE1\xA0\x8E"
       "x",
       "\xE1\xA0\x8E"
       "x"},                                      // Nor is the Mongolian vowel separator.
      {" \xCC\x81x ", "\xCC\x81x", "\xCC\x81x"},  // A mark on a space stays.
      {"\xE2\x80\x80\xE2\x80\x8A"
       "a",
       "a", "a"},  // En quad to hair space.
  };
  for (const auto& [text, trimmedText, keepingNewlines] : cases) {
    EXPECT_EQ(trimmed(text), trimmedText) << text;
    EXPECT_EQ(trimmedKeepingNewlines(text), keepingNewlines) << text;
  }
  EXPECT_TRUE(isBlank(" \n\xE2\x80\xA8"));
  EXPECT_FALSE(isBlank(" . "));
}

TEST(WhiteSpace, CollapsesRunsToSingleSpaces) {
  EXPECT_EQ(collapsedWhitespace(" a \t b\n\nc  "), "a b c");
  EXPECT_EQ(collapsedWhitespace("one\xC2\xA0two"), "one two");
  EXPECT_EQ(collapsedWhitespace(" \n "), "");
}

TEST(Words, SplitOnWhitespaceLikeASequenceSplit) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(splitOnWhitespace("  a  b\r\nc "), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(splitOnWhitespace("a  b", unlimitedSplits, EmptyPieces::keep), (Pieces{"a", "", "b"}));
  EXPECT_EQ(splitOnWhitespace("a\r\nb", unlimitedSplits, EmptyPieces::keep), (Pieces{"a", "b"}));  // CR LF is one.
  EXPECT_EQ(splitOnWhitespace(" a", unlimitedSplits, EmptyPieces::keep), (Pieces{"", "a"}));
  EXPECT_EQ(splitOnWhitespace("a b c", 1), (Pieces{"a", "b c"}));
  EXPECT_EQ(splitOnWhitespace(" a  b c", 1), (Pieces{"a", " b c"}));
  EXPECT_EQ(splitOnWhitespace(" a b ", 0), (Pieces{" a b "}));
  EXPECT_EQ(splitOnWhitespace("   "), Pieces{});
  EXPECT_EQ(splitOnWhitespace("", unlimitedSplits, EmptyPieces::keep), (Pieces{""}));
}

TEST(Words, RunsOfOneKindOfCodePoint) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(wordsOf("let's go-2x!", isAlphanumeric), (Pieces{"let", "s", "go", "2x"}));
  EXPECT_EQ(wordsOf("let's go-2x!", isLetter), (Pieces{"let", "s", "go", "x"}));
  EXPECT_EQ(wordsOf("cafe\xCC\x81 \xD0\xB4\xD0\xB0", isAlphanumeric), (Pieces{"cafe\xCC\x81", "\xD0\xB4\xD0\xB0"}));
  EXPECT_EQ(wordsOf("--", isLetter), Pieces{});
}

TEST(Words, FindsTheLastWhitespaceCharacter) {
  EXPECT_EQ(lastWhitespaceCharacter("hello big world"), 9u);
  EXPECT_EQ(lastWhitespaceCharacter("a\r\n"), 1u);
  EXPECT_EQ(lastWhitespaceCharacter("abc"), std::nullopt);
}

}  // namespace
}  // namespace tessaryn
