#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

// Debian's unicode-data package, which matches the Unicode version of the system's ICU.
const std::filesystem::path graphemeBreakTest = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

struct ConformanceCase {
  std::string text;
  std::vector<std::string> characters;
  int line = 0;
};

/// A line such as "÷ 0020 × 0308 ÷ 0020 ÷ # comment": code points with "÷" where characters break.
ConformanceCase parseConformanceLine(const std::string& line, int number) {
  ConformanceCase parsed;
  parsed.line = number;
  std::istringstream tokens(line.substr(0, line.find('#')));
  std::string token;
  while (tokens >> token) {
    if (token == "\xC3\xB7") {  // ÷
      parsed.characters.emplace_back();
    } else if (token != "\xC3\x97") {  // Not ×, so a code point.
      std::string encoded;
      appendUtf8(encoded, static_cast<char32_t>(std::stoul(token, nullptr, 16)));
      parsed.text += encoded;
      parsed.characters.back() += encoded;
    }
  }
  parsed.characters.pop_back();  // The break at the end opens no character.
  return parsed;
}

std::vector<ConformanceCase> readConformanceCases() {
  std::vector<ConformanceCase> cases;
  std::ifstream file(graphemeBreakTest);
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line[0] != '#') cases.push_back(parseConformanceLine(line, number));
  }
  return cases;
}

std::vector<std::string> charactersOf(std::string_view text) {
  std::vector<std::string> characters;
  for (const std::string_view character : Characters(text)) characters.emplace_back(character);
  return characters;
}

TEST(Graphemes, AgreeWithTheUnicodeConformanceFile) {
  if (!std::filesystem::exists(graphemeBreakTest)) {
    GTEST_SKIP() << graphemeBreakTest << " is missing: install the unicode-data package.";
  }
  const auto cases = readConformanceCases();
  ASSERT_GT(cases.size(), 500u);
  for (const ConformanceCase& test : cases) {
    const std::size_t count = test.characters.size();
    EXPECT_EQ(charactersOf(test.text), test.characters) << "line " << test.line;
    EXPECT_EQ(characterCount(test.text), count) << "line " << test.line;
    EXPECT_EQ(characterPrefix(test.text, 1), test.characters.front()) << "line " << test.line;
    EXPECT_EQ(characterSuffix(test.text, 1), test.characters.back()) << "line " << test.line;
  }
}

/// The boundaries that ICU's character break iterator gives when it reads the whole text.
std::vector<std::size_t> boundariesByPlainIterator(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  ubrk_setUText(iterator, utext, &status);
  std::vector<std::size_t> boundaries;
  for (int32_t next = ubrk_next(iterator); next != UBRK_DONE; next = ubrk_next(iterator)) {
    boundaries.push_back(static_cast<std::size_t>(next));
  }
  ubrk_close(iterator);
  utext_close(utext);
  return boundaries;
}

std::vector<std::size_t> boundariesOf(const std::string& text) {
  std::vector<std::size_t> boundaries;
  for (auto character = Characters(text).begin(); character != std::default_sentinel; ++character) {
    boundaries.push_back(character.offset() + (*character).size());
  }
  return boundaries;
}

TEST(Graphemes, ShortCutsAgreeWithTheIteratorOnMixedText) {
  // Latin letters and controls, which take the short cut, beside everything that must not.
  const std::vector<std::string> pieces = {"a",
                                           " ",
                                           "\r",
                                           "\n",
                                           "\t",
                                           "\xC3\xA9" /* é */,
                                           "\xCC\x81" /* combining acute */,
                                           "\xE2\x80\x8D" /* ZWJ */,
                                           "\xF0\x9F\x91\xA8" /* man */,
                                           "\xF0\x9F\x87\xA6" /* regional A */,
                                           "\xD8\x80" /* Arabic number sign, prepended */,
                                           "\xE0\xA4\x83" /* visarga */,
                                           "\xE1\x84\x80" /* Hangul L */,
                                           "\xEA\xB0\x80" /* Hangul LV */,
                                           "\xC2\xA9" /* © */,
                                           "\xEF\xB8\x8F" /* VS16 */,
                                           "\xC2\x85" /* NEL */,
                                           "\xC3" /* lone lead byte */,
                                           "\x80" /* stray continuation */,
                                           "plain words" /* eight bytes at a time */};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int index = length(random); index > 0; --index) text += pieces[pick(random)];
    const std::vector<std::size_t> expected = boundariesByPlainIterator(text);
    ASSERT_EQ(boundariesOf(text), expected) << text;
    ASSERT_EQ(characterCount(text), expected.size()) << text;
    for (std::size_t count = 1; count <= expected.size(); ++count) {
      ASSERT_EQ(byteOffsetFromCharacters(text, count), expected[count - 1]) << text << " " << count;
    }
  }
}

TEST(Graphemes, CountsCutsAndSlicesByCharacter) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man ZWJ woman: one character
  const std::string text = "e\xCC\x81" + family + "ab\r\n";                   // é (decomposed), family, a, b, CR LF
  EXPECT_EQ(characterCount(text), 5u);
  EXPECT_EQ(characterCount(""), 0u);
  EXPECT_EQ(characterPrefix(text, 2), "e\xCC\x81" + family);
  EXPECT_EQ(characterPrefix(text, 9), text);
  // A byte bound stops before the character that would pass it, never inside it.
  EXPECT_EQ(characterPrefix(text, 9, text.size()), text);
  EXPECT_EQ(characterPrefix(text, 9, 3 + family.size() - 1), "e\xCC\x81");
  EXPECT_EQ(characterPrefix(text, 1, 100), "e\xCC\x81");
  EXPECT_EQ(characterPrefix(text, 9, 2), "");
  EXPECT_EQ(characterSuffix(text, 2), "b\r\n");
  EXPECT_EQ(characterSuffix(text, 0), "");
  EXPECT_EQ(characterSlice(text, 1, 2), family + "a");
  EXPECT_EQ(characterSlice(text, 4, 5), "\r\n");
  EXPECT_EQ(characterSlice(text, 5, 1), "");
  EXPECT_EQ(byteOffsetFromCharacters(text, 1), 3u);
  EXPECT_EQ(byteOffsetFromCharacters(text, 5), text.size());
  EXPECT_EQ(byteOffsetFromCharacters(text, 6), std::nullopt);
  EXPECT_TRUE(hasMoreCharactersThan(text, 4));
  EXPECT_FALSE(hasMoreCharactersThan(text, 5));
  EXPECT_FALSE(hasMoreCharactersThan(text, 6));
}

TEST(Graphemes, InterleavedWalksOverDifferentTextsStayApart) {
  // Both walks need the thread's one break iterator; each must get its own text back.
  const std::string first =
      "a\xCC\x81"
      "b\xCC\x81"
      "c\xCC\x81";
  const std::string second =
      "x\xE2\x80\x8D"
      "y\xE2\x80\x8D"
      "z";
  auto one = Characters(first).begin();
  auto two = Characters(second).begin();
  std::vector<std::string> seen;
  for (int step = 0; step < 3; ++step, ++one, ++two) {
    seen.emplace_back(*one);
    seen.emplace_back(*two);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"a\xCC\x81", "x\xE2\x80\x8D", "b\xCC\x81", "y\xE2\x80\x8D", "c\xCC\x81", "z"}));
}

TEST(Graphemes, CountOnManyThreadsAtOnce) {
  const std::string text = "e\xCC\x81\xF0\x9F\x87\xA6\xF0\x9F\x87\xA7 plain";  // é, one flag, then 6 more
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  threads.reserve(counts.size());
  for (std::size_t index = 0; index < counts.size(); ++index) {
    threads.emplace_back([&, index] {
      for (int round = 0; round < 2000; ++round) counts[index] = characterCount(text);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::size_t count : counts) EXPECT_EQ(count, 8u);
}

}  // namespace
}  // namespace tessaryn
